// The standard dialogs speak Italian: Qt's own dialogs with Qt's Italian
// translation, opened for real on the offscreen platform.

#include "platform/app/Translations.h"
#include "platform/dialogs/ColorDialog.h"
#include "platform/dialogs/FileDialog.h"
#include "platform/dialogs/FontDialog.h"
#include "platform/dialogs/OpenDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

struct SeenDialog {
    QString title;
    QString buttons;
};

// The texts of the buttons a dialog shows, "|" between them.
QString ButtonTexts(const QWidget& dialog) {
    QStringList texts;
    for (const auto* box : dialog.findChildren<QDialogButtonBox*>())
        for (const auto* button : box->buttons())
            if (button->isVisibleTo(&dialog)) texts << button->text();
    return texts.join('|');
}

// Runs open(), which opens a modal dialog; notes the dialog's title and the
// texts of its buttons, then cancels it.
template <class Open>
SeenDialog SeeModalDialog(Open open) {
    SeenDialog seen;
    QTimer::singleShot(0, [&seen] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog) {
            seen.title = dialog->windowTitle();
            seen.buttons = ButtonTexts(*dialog);
        }
        // Never leave a dialog open: close whatever the program opened.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* open = qobject_cast<QDialog*>(widget); open && open->isVisible())
                open->reject();
    });
    open();
    return seen;
}

class ItalianDialogs : public testing::Test {
protected:
    void SetUp() override {
        platform::KeepNoDialogState();  // as the program: nothing written in the home folder
        ASSERT_TRUE(platform::UseItalianDialogs());
    }
};

TEST_F(ItalianDialogs, AreQtsOwnWhateverTheDesktop) {
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
}

TEST_F(ItalianDialogs, OpenFileDialogReadsApriAndAnnulla) {
    platform::OpenDialog dialog("*.jpg|*.jpg|*.png|*.png");
    bool chosen = true;
    const SeenDialog seen = SeeModalDialog([&] { chosen = dialog.Execute(nullptr); });
    EXPECT_FALSE(chosen);
    EXPECT_EQ(seen.title, "Apri");
    EXPECT_EQ(seen.buttons, "&Apri|Annulla");
}

TEST_F(ItalianDialogs, SaveFileDialogReadsSalva) {
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.windowTitle(), "Salva come");
    EXPECT_EQ(ButtonTexts(dialog), "&Salva|Annulla");
}

TEST_F(ItalianDialogs, ColourDialogReadsAnnulla) {
    platform::ColorDialog dialog;
    const SeenDialog seen = SeeModalDialog([&] { dialog.Execute(nullptr); });
    EXPECT_EQ(seen.title, "Seleziona colore");
    EXPECT_EQ(seen.buttons, "OK|Annulla");
}

TEST_F(ItalianDialogs, FontDialogReadsAnnulla) {
    platform::FontDialog dialog(QFont("DejaVu Sans", 8), Qt::black);
    const SeenDialog seen = SeeModalDialog([&] { dialog.Execute(nullptr); });
    EXPECT_EQ(seen.title, "Seleziona carattere");
    EXPECT_EQ(seen.buttons, "OK|Annulla");
}

// Qt 6 asks these under a context its Italian translation lacks.
TEST_F(ItalianDialogs, FileTypesOfFoldersDrivesAndLinks) {
    const char* const context = "QAbstractFileIconProvider";
    EXPECT_EQ(QCoreApplication::translate(context, "Folder", "All other platforms"), "Cartella");
    EXPECT_EQ(QCoreApplication::translate(context, "Drive"), "Unità");
    EXPECT_EQ(QCoreApplication::translate(context, "Shortcut", "All other platforms"),
              "Scorciatoia");
    EXPECT_EQ(QCoreApplication::translate(context, "Unknown"), "Sconosciuto");
    EXPECT_EQ(QCoreApplication::translate(context, "not a word of Qt's"), "not a word of Qt's");
}

TEST_F(ItalianDialogs, MessageButtonsKeepOkAndTranslateTheOthers) {
    QMessageBox box(QMessageBox::NoIcon, "Vellamora- Tinvarel", "Testo",
                    QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), "OK");
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "Annulla");
}

TEST_F(ItalianDialogs, LoadingTwiceInstallsOneTranslator) {
    QTranslator* first = platform::ItalianTranslator();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(platform::UseItalianDialogs());
    EXPECT_EQ(platform::ItalianTranslator(), first);
    // Removed once, the translation is gone: it was installed only once.
    QCoreApplication::removeTranslator(first);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
    QCoreApplication::installTranslator(first);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annulla");
}

}  // namespace
