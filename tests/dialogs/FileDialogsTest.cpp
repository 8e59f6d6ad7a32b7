// The program's open, save and colour dialogs opened for real (Qt's own
// widgets on the offscreen platform), set up as the program sets them up,
// and played from inside their own loop.

#include "platform/app/Application.h"
#include "platform/dialogs/ColorDialog.h"
#include "platform/dialogs/OpenDialog.h"
#include "platform/dialogs/SaveDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

// Failures show the texts themselves.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

enum Column { NameColumn, SizeColumn, TypeColumn, DateColumn, ColumnCount };

// Turns the loop until the condition holds; false if it never does.
bool Eventually(const std::function<bool()>& holds) {
    const QDeadlineTimer deadline(5000);
    // The condition is tried before the clock, so one that already holds costs no wait. qWait runs
    // the event loop between tries, which lets the dialog load and lay itself out while the test
    // polls for up to five seconds.
    while (!holds()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(10);
    }
    return true;
}

// Plays step on the file dialog once it is open; whatever the step leaves
// open is cancelled, so no test waits on a dialog.
void WhenOpen(const std::function<void(QFileDialog&)>& step) {
    // Must be queued before the dialog's Execute, which blocks: the timer then fires inside the
    // dialog's own loop. The lambda keeps a copy of step because WhenOpen has returned by then;
    // locals that a step captures by reference live on, as the test is still inside Run.
    QTimer::singleShot(0, [step] {
        QFileDialog* dialog = nullptr;
        Eventually([&] {
            return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
        });
        if (!dialog) return ADD_FAILURE() << "the file dialog never opened";
        step(*dialog);
        // A step that accepted or rejected the dialog has hidden it already, and then its result
        // stands.
        if (dialog->isVisible()) dialog->reject();
    });
}

// Every file and folder under HOME, hidden ones too.
QStringList HomeEntries() {
    QStringList entries;
    QDirIterator it(QDir::homePath(),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) entries << it.next();
    return entries;
}

// These object names are the ones Qt gives the parts of its own file dialog; a desktop's native
// dialog would have no such children to find.
QTreeView& Details(QFileDialog& dialog) { return *dialog.findChild<QTreeView*>("treeView"); }
QComboBox& Filters(QFileDialog& dialog) { return *dialog.findChild<QComboBox*>("fileTypeCombo"); }

// The names the detail view lists, in its order.
QStringList Listed(QFileDialog& dialog) {
    const QTreeView& view = Details(dialog);
    QStringList names;
    for (int row = 0; row < view.model()->rowCount(view.rootIndex()); ++row)
        names << view.model()->index(row, NameColumn, view.rootIndex()).data().toString();
    return names;
}

QModelIndex Entry(QFileDialog& dialog, const QString& name, int column) {
    const QTreeView& view = Details(dialog);
    for (int row = 0; row < view.model()->rowCount(view.rootIndex()); ++row) {
        const QModelIndex index = view.model()->index(row, NameColumn, view.rootIndex());
        if (index.data().toString() == name) return index.siblingAtColumn(column);
    }
    // For a name that is not listed: an invalid index, whose data reads as empty text.
    return {};
}

struct DialogCase {
    const char* name;
    bool save;
    // Label and pattern in turn, split by bars: "*.txt|*.txt|*.eti|*.eti" is two filters, so
    // labels and listed have two items each.
    const char* filter;
    QStringList labels;               // the filter combo's texts
    // The subfolder stands in each list since name filters leave folders alone, and folders sort
    // first. ListTheFolderUnderEachFilter takes one step per item here.
    std::vector<QStringList> listed;  // the folder's entries under each filter
};

// clang-format off
const DialogCase kDialogCases[] = {
    {"Picture",  false, "*.jpg|*.jpg|*.png|*.png|*.bmp|*.bmp", {"*.jpg", "*.png", "*.bmp"}, {{"cartella", "c.jpg"}, {"cartella", "d.png"}, {"cartella"}}},
    {"OpenText", false, "*.txt|*.txt|*.eti|*.eti",             {"*.txt", "*.eti"},          {{"cartella", "a.txt"}, {"cartella", "b.eti"}}},
    {"SaveText", true,  ".txt|.txt|.eti|.eti",                 {".txt", ".eti"},            {{"cartella", "a.txt"}, {"cartella", "b.eti"}}},
};
// clang-format on

void PrintTo(const DialogCase& c, std::ostream* out) { *out << c.name; }

// Each test runs once for every entry of kDialogCases. The application and the folder are made
// once for the suite, so a test must leave the folder's files as it found them.
class FileDialogs : public testing::TestWithParam<DialogCase> {
protected:
    // The program's application object, set up as the program does.
    static void SetUpTestSuite() {
        // Other tests here build a TApplication of their own, so this one lasts only from the
        // suite's start to its teardown.
        app_ = new platform::TApplication;
        app_->Initialize();
        folder_ = new QTemporaryDir;
        const QDir folder(folder_->path());
        folder.mkdir("cartella");
        for (const char* name : {"a.txt", "b.eti", "c.jpg", "d.png"})
            WriteFile(folder.filePath(name));
    }
    static void TearDownTestSuite() {
        delete folder_;
        delete app_;
    }
    // 65000 bytes, last changed on 5 March 2026 at 14:07.
    static void WriteFile(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(65000, 'x'));
        file.setFileTime(QDateTime(QDate(2026, 3, 5), QTime(14, 7)),
                         QFileDevice::FileModificationTime);
    }

    // Opens the case's dialog on the folder; the name typed in it comes back.
    bool Run(QString& fileName) {
        const DialogCase& c = GetParam();
        // No file has this name; its folder part is what opens the dialog on the test folder.
        const QString start = QDir(folder_->path()).filePath("nome");
        if (c.save) {
            platform::SaveDialog dialog(c.filter);
            dialog.SetFileName(start);
            const bool chosen = dialog.Execute(nullptr);
            fileName = dialog.FileName();
            return chosen;
        }
        platform::OpenDialog dialog(c.filter);
        dialog.SetFileName(start);
        const bool chosen = dialog.Execute(nullptr);
        fileName = dialog.FileName();
        return chosen;
    }
    bool Run() {
        QString ignored;
        return Run(ignored);
    }

    static platform::TApplication* app_;
    static QTemporaryDir* folder_;
};

platform::TApplication* FileDialogs::app_ = nullptr;
QTemporaryDir* FileDialogs::folder_ = nullptr;

TEST_P(FileDialogs, CancelWritesNothingInHome) {
    WhenOpen([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(Run());
    // The dialog object is gone when Run returns, so anything its destructor writes is there
    // before HomeEntries looks.
    EXPECT_EQ(HomeEntries(), QStringList());
}

TEST_P(FileDialogs, ChoosingWritesNothingInHome) {
    WhenOpen([](QFileDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        // a.txt is in the folder but not listed under Picture's first filter, *.jpg; a typed name
        // has to be accepted all the same. Return closes the dialog, so WhenOpen has nothing to
        // cancel.
        name->setText("a.txt");
        QTest::keyClick(name, Qt::Key_Return);
    });
    QString chosen;
    EXPECT_TRUE(Run(chosen));
    EXPECT_EQ(chosen, QDir(folder_->path()).canonicalPath() + "/a.txt");  // as typed, nothing added
    EXPECT_EQ(HomeEntries(), QStringList());
}

TEST_P(FileDialogs, ShowTheFilterLabelsAsGiven) {
    QStringList shown;
    WhenOpen([&](QFileDialog& dialog) {
        const QComboBox& combo = Filters(dialog);
        for (int i = 0; i < combo.count(); ++i) shown << combo.itemText(i);
        EXPECT_EQ(combo.currentIndex(), 0);
    });
    Run();
    EXPECT_EQ(shown, GetParam().labels);
}

TEST_P(FileDialogs, ListTheFolderUnderEachFilter) {
    std::vector<QStringList> listed;
    WhenOpen([&](QFileDialog& dialog) {
        for (size_t filter = 0; filter < GetParam().listed.size(); ++filter) {
            // The first filter is current from the start, so filter 0 needs no key; each Down then
            // moves the combo on by one.
            if (filter > 0) QTest::keyClick(&Filters(dialog), Qt::Key_Down);
            // The folder is read in the background, so the list settles late. A timeout is not
            // reported here: the list as it stands is recorded, and the comparison after Run shows
            // the difference.
            Eventually([&] { return Listed(dialog) == GetParam().listed[filter]; });
            listed.push_back(Listed(dialog));
        }
    });
    Run();
    EXPECT_EQ(listed, GetParam().listed);
}

// Whatever the desktop's language (LANG), the columns read Italian.
TEST_P(FileDialogs, ColumnsReadItalian) {
    QStringList titles, texts;
    WhenOpen([&](QFileDialog& dialog) {
        const QTreeView& view = Details(dialog);
        for (int column = 0; column < ColumnCount; ++column)
            titles << view.model()->headerData(column, Qt::Horizontal).toString();
        Eventually([&] { return Entry(dialog, "cartella", TypeColumn).isValid(); });
        const QString file = GetParam().listed[0].last();
        texts << Entry(dialog, file, SizeColumn).data().toString()
              << Entry(dialog, file, DateColumn).data().toString()
              << Entry(dialog, "cartella", TypeColumn).data().toString();
    });
    Run();
    EXPECT_EQ(titles, QStringList({"Nome", "Dimensione", "Tipo", "Data di modifica"}));
    // 65000 / 1024 = 63.476..., shown as 63,48 with the Italian decimal comma. The files are all
    // written alike, so one set of texts serves every case.
    EXPECT_EQ(texts, QStringList({"63,48 KiB", "05/03/26 14:07", "Cartella"}));
}

// Every title and every entry of the opening folder reads whole.
TEST_P(FileDialogs, ColumnsAreWholeAtTheOpeningSize) {
    WhenOpen([&](QFileDialog& dialog) {
        QTreeView& view = Details(dialog);
        const QHeaderView& header = *view.header();
        const QStringList expected = GetParam().listed[0];
        // In a lambda ASSERT_TRUE leaves only the step: WhenOpen then cancels the dialog, and Run
        // returns.
        ASSERT_TRUE(Eventually([&] { return Listed(dialog) == expected; }))
            << Listed(dialog).join(' ').toStdString();
        QTest::qWait(100);  // the columns follow their contents on the next turns
        if (qEnvironmentVariableIsSet("VELLAMORA_SHOTS"))
            dialog.grab().save(qEnvironmentVariable("VELLAMORA_SHOTS") + "/" + GetParam().name +
                               ".png");

        const QFontMetrics titleFont(header.font());
        const int titleMargin =
            header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
        const QFontMetrics cellFont(view.font());
        // Qt's styles pad an item's text on each side by this metric plus one pixel; the check
        // below counts it twice.
        const int cellMargin =
            view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
        for (int column = 0; column < ColumnCount; ++column) {
            const QString title = view.model()->headerData(column, Qt::Horizontal).toString();
            const int width = header.sectionSize(column);
            // Each text is measured in two ways: its bare width with margins, and the view's own
            // size hint, which also makes room for such things as the icon in the name column.
            EXPECT_GE(width, titleFont.horizontalAdvance(title) + 2 * titleMargin)
                << title.toStdString();
            EXPECT_GE(width, header.sectionSizeHint(column)) << title.toStdString();
            for (const QString& name : expected) {
                const QModelIndex cell = Entry(dialog, name, column);
                const QString text = cell.data().toString();
                EXPECT_GE(width, cellFont.horizontalAdvance(text) + 2 * cellMargin)
                    << text.toStdString();
                EXPECT_GE(width, view.sizeHintForIndex(cell).width()) << text.toStdString();
            }
        }
        EXPECT_LE(header.length(), view.viewport()->width())
            << "columns beyond the view's right edge";
        const auto* places = dialog.findChild<QListView*>("sidebar");
        EXPECT_LE(places->sizeHintForColumn(0), places->viewport()->width())
            << "the places list is cut";
    });
    Run();
}

// With the empty prefix a test is called, for example, FileDialogs.ColumnsReadItalian/Picture.
// GoogleTest wants these suffixes unique and made of letters, digits and underscores, which binds
// DialogCase::name.
INSTANTIATE_TEST_SUITE_P(, FileDialogs, testing::ValuesIn(kDialogCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The program's locale follows LANG; the dialogs do not.
TEST(DialogLocale, IsItalianWhateverTheSystemLocale) {
    const QString lang = qEnvironmentVariable("LANG");
    // LANG en_US.UTF-8 must give en_US. Without a dot indexOf is -1, and left(-1) returns the
    // whole text.
    EXPECT_EQ(QLocale::system().name(), lang.left(lang.indexOf('.')));
    platform::TApplication app;
    app.Initialize();
    EXPECT_EQ(QLocale().name(), "it_IT");
}

TEST(ColourDialog, ReadsWhollyItalianAndWritesNothingInHome) {
    platform::TApplication app;
    app.Initialize();
    QStringList texts;
    // WhenOpen looks for a QFileDialog, so this test queues its own step, again before Execute
    // blocks. It looks once, without polling: the colour dialog must be the active modal widget by
    // the time the timer fires.
    QTimer::singleShot(0, [&texts] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!dialog) return ADD_FAILURE() << "the colour dialog never opened";
        texts << dialog->windowTitle();
        for (const auto* label : dialog->findChildren<QLabel*>())
            if (label->isVisibleTo(dialog) && !label->text().trimmed().isEmpty())
                texts << label->text();
        for (const auto* button : dialog->findChildren<QAbstractButton*>())
            if (button->isVisibleTo(dialog) && !button->text().isEmpty()) texts << button->text();
        if (qEnvironmentVariableIsSet("VELLAMORA_SHOTS"))
            dialog->grab().save(qEnvironmentVariable("VELLAMORA_SHOTS") + "/Colour.png");
        // A custom colour is what Qt keeps of this dialog.
        for (auto* button : dialog->findChildren<QAbstractButton*>())
            if (button->text() == "&Aggiungi ai colori personalizzati") button->click();
        // Cancelled only after the custom colour is added, so that a saved colour would show up in
        // HOME.
        dialog->reject();
    });
    platform::ColorDialog dialog;
    EXPECT_FALSE(dialog.Execute(nullptr));
    // findChildren follows the widget tree, whose order is Qt's business; sorted, the texts
    // compare with one fixed string, where & comes before the letters.
    texts.sort();
    EXPECT_EQ(
        texts.join('|').toStdString(),
        "&Aggiungi ai colori personalizzati|&Colori personalizzati|&HTML:|&Preleva un colore dallo "
        "schermo|"
        "&Rosso:|&Sat:|&Val:|&Verde:|Annulla|Bl&u:|Colori di &base|OK|Seleziona colore|Tint&a:");
    EXPECT_EQ(HomeEntries(), QStringList());
}

}  // namespace
