/*
 * Checks how a folder becomes a list of names, from the mask and the bytes of a file name up to
 * the widget that shows them. The plain functions are tried first on tables and on a temporary
 * folder. The widget's tests build on the same folder: they make it the working folder before
 * creating the list, since the list takes its folder at that moment. Two things are shared by the
 * whole process, the working folder and the replaceable listing function, so each fixture that
 * changes one puts it back in TearDown.
 */
#include "platform/components/FileListBox.h"
#include "platform/core/TextCodec.h"
#include "platform/files/TextFile.h"

#include "Eventually.h"
#include "FileFixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>

using platform::FileListBox;
using platform::JoinFolder;
using platform::ListFolder;
using platform::MatchesMask;

namespace {

// The texts are UTF-8 bytes, since one row has an accented letter whose case must be folded too.
struct MaskCase {
    const char* name;
    const char* masks;
    bool matches;
};

void PrintTo(const MaskCase& c, std::ostream* out) { *out << c.name << " ~ " << c.masks; }

class MaskTest : public testing::TestWithParam<MaskCase> {};

// A mask is a list of patterns parted by ";". Empty parts match nothing: "" refuses "a.txt", while
// ";;*.txt" takes it through its last part. "*" may stand for no characters, so ".txt" matches
// "*.txt", and "*.*" takes even a name without a dot.
TEST_P(MaskTest, MatchesWithoutRegardToCase) {
    const MaskCase& c = GetParam();
    EXPECT_EQ(MatchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.masks)), c.matches)
        << c.name << " against " << c.masks;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Masks, MaskTest,
    testing::Values(
        MaskCase{"b.txt",       "*.txt;*.eti",       true},
        MaskCase{"c.TXT",       "*.txt;*.eti",       true},
        MaskCase{"A.eti",       "*.txt;*.eti",       true},
        MaskCase{"A.Eti",       "*.txt;*.eti",       true},
        MaskCase{".txt",        "*.txt;*.eti",       true},
        MaskCase{"a.txt.bak",   "*.txt;*.eti",       false},
        MaskCase{"a.tx",        "*.txt;*.eti",       false},
        MaskCase{"atxt",        "*.txt;*.eti",       false},
        MaskCase{"a.eit",       "*.txt;*.eti",       false},
        MaskCase{"mare.JPG",    "*.jpg;*.bmp;*.png", true},
        MaskCase{"mare.jpeg",   "*.jpg;*.bmp;*.png", false},
        MaskCase{"x.png",       "*.jpg;*.bmp;*.png", true},
        MaskCase{"CAFFÈ.TXT",   "caffè.txt",         true},
        MaskCase{"a.b.txt",     "*.*.txt",           true},
        MaskCase{"ab.c",        "?.c",               false},
        MaskCase{"a.c",         "?.c",               true},
        MaskCase{"senza punto", "*.*",               true},
        MaskCase{"a.txt",       "",                  false},
        MaskCase{"a.txt",       ";;*.txt",           true},
        MaskCase{"aaaa.txt",    "*a*a*.txt",         true}));
// clang-format on

class FolderTest : public testing::Test {
protected:
    QString Path(const QString& name) const { return folder_.filePath(name); }
    void Write(const QString& name) { WriteBytes(Path(name), "x"); }

    // Each test gets a new folder, deleted with its contents when the test ends.
    QTemporaryDir folder_;
};

// Apart from nota.doc, every entry fits the masks, so what is missing from the result was dropped
// for its kind: the hidden file, the folder, the pipe, the socket, the broken link and the link to
// a folder. A link to a regular file stays, under the link's own name.
TEST_F(FolderTest, ListsTheMatchingRegularFilesInCaseInsensitiveOrder) {
    for (const char* name : {"b.txt", "A.eti", "c.TXT", "nota.doc", ".nascosto.txt", "z.eti"})
        Write(name);
    QDir(folder_.path()).mkdir("cartella.txt");
    MakeFifo(Path("tubo.txt"));
    MakeSocket(Path("presa.txt"));
    MakeLink(Path("sparito"), Path("rotto.txt"));
    MakeLink(Path("b.txt"), Path("link.eti"));
    MakeLink(Path("cartella.txt"), Path("link-cartella.txt"));  // a link to a folder

    EXPECT_EQ(ListFolder(folder_.path(), "*.txt;*.eti"),
              QStringList({"A.eti", "b.txt", "c.TXT", "link.eti", "z.eti"}));
}

// Without regard to case "B.txt" and "b.txt" are equal, so a second rule has to part them: the
// capital comes first, although it was written second.
TEST_F(FolderTest, NamesDifferingOnlyInCaseKeepAFixedOrder) {
    for (const char* name : {"b.txt", "B.txt", "a.txt"}) Write(name);
    EXPECT_EQ(ListFolder(folder_.path(), "*.txt"), QStringList({"a.txt", "B.txt", "b.txt"}));
}

TEST_F(FolderTest, AMissingFolderListsNothing) {
    EXPECT_TRUE(ListFolder(Path("non-esiste"), "*.*").isEmpty());
}

// A name's bytes, what the list keeps of it and what it shows.
struct NameCase {
    // The name as the file system holds it; it need not be valid UTF-8.
    QByteArray bytes;
    QString shown;
};

// A name that is valid UTF-8 is shown as such; otherwise the whole name is shown as Windows-1252.
// In the mixed row the lone E8 spoils the name, so the valid pair C3 A8 before it also shows as
// two characters. The bytes ED B3 A8 would encode the surrogate U+DCE8, which UTF-8 forbids, so
// they too are shown one by one.
TEST(FileNameTest, EveryNameGivesBackItsOwnBytes) {
    const NameCase cases[] = {
        {"a.txt", "a.txt"},
        {"caff\xC3\xA8.txt", QString::fromUtf8("caff\u00E8.txt")},  // UTF-8
        {"caff\xE8.txt", QString::fromUtf8("caff\u00E8.txt")},      // Windows-1252
        {"\x80\xFF.txt", QString::fromUtf8("\u20AC\u00FF.txt")},
        {"mix\xC3\xA8\xE8.txt", QString::fromUtf8("mix\u00C3\u00A8\u00E8.txt")},
        {"\xED\xB3\xA8.txt", QString::fromUtf8("\u00ED\u00B3\u00A8.txt")}};  // an encoded surrogate
    for (const NameCase& c : cases) {
        const QString name = platform::DecodeFileName(c.bytes);
        // The decoded name must lead back to the very same bytes, or the file could not be opened
        // again; the text shown is for reading only.
        EXPECT_EQ(platform::EncodeFileName(name), c.bytes) << c.bytes.toStdString();
        EXPECT_EQ(platform::DisplayFileName(name), c.shown) << c.bytes.toStdString();
    }
    // What a person types is plain UTF-8, a character beyond 16 bits too.
    EXPECT_EQ(platform::EncodeFileName(QString::fromUtf8("\U0001F600 \u00E8")),
              "\xF0\x9F\x98\x80 \xC3\xA8");
}

TEST(JoinFolderTest, AddsOneSlashOnly) {
    EXPECT_EQ(JoinFolder("/home/anna", "a.txt"), "/home/anna/a.txt");
    // The root already ends in a slash, so none is added.
    EXPECT_EQ(JoinFolder("/", "a.txt"), "/a.txt");
}

// The list reads the working folder of the moment it is created.
class FileListBoxTest : public FolderTest {
protected:
    // The order matters: the files are written and the working folder is changed before the list
    // is made. With the mask set, the list holds A.eti, b.txt and c.TXT, rows 0 to 2, which later
    // tests count on; mare.jpg is there to be left out.
    void SetUp() override {
        for (const char* name : {"b.txt", "A.eti", "c.TXT", "mare.jpg"}) Write(name);
        saved_ = QDir::currentPath();
        QDir::setCurrent(folder_.path());
        list_ = std::make_unique<FileListBox>();
        list_->setFileMask("*.txt;*.eti");
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time it is deleted.
    void TearDown() override { QDir::setCurrent(saved_); }

    QString saved_;
    std::unique_ptr<FileListBox> list_;
};

TEST_F(FileListBoxTest, ShowsTheWorkingFolderOfItsCreation) {
    // Moving the process elsewhere must not move the list, not even when it refreshes.
    QDir::setCurrent(QDir::tempPath());
    list_->Refresh();
    EXPECT_EQ(list_->Directory(), QDir(folder_.path()).canonicalPath());
    EXPECT_EQ(list_->Items(), QStringList({"A.eti", "b.txt", "c.TXT"}));
}

// Having no mask set is not the same as an empty mask, which matches nothing in the table above.
// Items() is read right after show(), with no turn of the event loop between.
TEST_F(FileListBoxTest, AListWithoutAMaskReadsEveryFileBeforeItIsShown) {
    FileListBox every;
    every.show();
    EXPECT_EQ(every.Items(), QStringList({"A.eti", "b.txt", "c.TXT", "mare.jpg"}));
}

// Atomic, so the count holds whichever thread does the listing.
std::atomic<int> readings{0};
QStringList CountedListing(const QString& folder, const QString& masks) {
    ++readings;
    return ListFolder(folder, masks);
}

// A list made, as a designed window makes it, on a page that goes into the
// window afterwards, while its readings are put off.
class DeferredReadingsTest : public FileListBoxTest, public testing::WithParamInterface<bool> {
protected:
    // The base makes list_ before the counting function is put in, so its reading stays out of the
    // count, and the count starts again from zero for each parameter.
    void SetUp() override {
        FileListBoxTest::SetUp();
        readings = 0;
        platform::ReplaceFolderListing(&CountedListing);
        {
            // Readings are put off while this object lives. It goes at the end of the inner block,
            // so the test begins with the list made but not yet read.
            const FileListBox::DeferredReadings deferred;
            // The page has no parent while the list is made on it; window_ takes it over below and
            // then deletes both, so deferredList_ owns nothing.
            auto* page = new QWidget;
            deferredList_ = new FileListBox(page);
            deferredList_->setFileMask("*.txt;*.eti");
            page->setParent(&window_);
        }
    }
    void TearDown() override {
        // The listing function is shared by every list, so the real one has to return before
        // another test runs.
        platform::ReplaceFolderListing(&ListFolder);
        FileListBoxTest::TearDown();
    }

    QWidget window_;
    FileListBox* deferredList_ = nullptr;
};

// The parameter picks the way: true shows the window first, false leaves the names to the event
// loop.
TEST_P(DeferredReadingsTest, StartWhenTheLoopRunsOrTheWindowShowsWhicheverComesFirst) {
    const bool shownFirst = GetParam();
    const QStringList listed({"A.eti", "b.txt", "c.TXT"});
    EXPECT_EQ(readings, 0);
    EXPECT_TRUE(deferredList_->Items().isEmpty());
    if (shownFirst) {
        window_.show();  // waits for the names, as a refresh does
        EXPECT_EQ(deferredList_->Items(), listed);
    }
    EXPECT_EQ(Eventually([&] { return deferredList_->Items(); }, listed), listed);
    // Gives a second, unwanted reading 50 ms to happen before the count. One reading has to cover
    // the creation, the mask, the move into the window and the show.
    QTest::qWait(50);
    EXPECT_EQ(readings, 1);
    // Once made, the list refreshes at once again.
    Write("d.txt");
    deferredList_->Refresh();
    // Checked with no waiting, since this refresh must have read the folder by the time it
    // returns.
    EXPECT_EQ(deferredList_->Items(), QStringList({"A.eti", "b.txt", "c.TXT", "d.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Ways, DeferredReadingsTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) {
                             // Letters only, as GoogleTest requires of a parameter's name.
                             return i.param ? "windowShownFirst" : "loopRunsFirst";
                         });

TEST_F(FileListBoxTest, FileNameIsEmptyUntilAnEntryIsSelected) {
    // -1 means that no row is selected, and setting it clears the selection.
    EXPECT_EQ(list_->ItemIndex(), -1);
    EXPECT_EQ(list_->FileName(), QString());
    list_->SetItemIndex(1);
    EXPECT_EQ(list_->FileName(), list_->Directory() + "/b.txt");
    list_->SetItemIndex(-1);
    EXPECT_EQ(list_->FileName(), QString());
}

// The selection follows the name, not the row: "0-primo.txt" sorts first and pushes b.txt from row
// 1 to row 2, and FileName() must still give b.txt.
TEST_F(FileListBoxTest, RefreshListsNewFilesAndKeepsTheSelection) {
    list_->SetItemIndex(1);  // b.txt
    Write("0-primo.txt");
    EXPECT_EQ(list_->Items().size(), 3);  // not until asked
    list_->Refresh();
    EXPECT_EQ(list_->Items(), QStringList({"0-primo.txt", "A.eti", "b.txt", "c.TXT"}));
    EXPECT_EQ(list_->FileName(), list_->Directory() + "/b.txt");
}

// After the removal row 1 holds c.TXT, so keeping the row number would quietly select another
// file.
TEST_F(FileListBoxTest, RefreshDropsTheSelectionOfARemovedFile) {
    list_->SetItemIndex(1);
    QFile::remove(Path("b.txt"));
    list_->Refresh();
    EXPECT_EQ(list_->Items(), QStringList({"A.eti", "c.TXT"}));
    EXPECT_EQ(list_->FileName(), QString());
}

// A name made elsewhere, not valid UTF-8: listed, shown as best it reads,
// and the list's file name opens that very file.
TEST_F(FileListBoxTest, ANameThatIsNotUtf8IsListedAndNamesItsFile) {
    const QByteArray folder = QFile::encodeName(folder_.path());
    const RawNamedFile file(folder + "/caff\xE8.txt", "espresso");
    // EF BF BD is the UTF-8 form of U+FFFD, the character that replaces unreadable bytes. If the
    // list lost the byte E8, the name would lead to this file and the text read below would be
    // "altro".
    const RawNamedFile other(folder + "/caff\xEF\xBF\xBD.txt",
                             "altro");  // what a lossy decoding would name
    list_->Refresh();
    // Searched by the decoded name the list keeps, which differs from the text shown in the row.
    const int row =
        static_cast<int>(list_->Items().indexOf(platform::DecodeFileName("caff\xE8.txt")));
    ASSERT_GE(row, 0);
    EXPECT_EQ(list_->model()->index(row, 0).data().toString(), QString::fromUtf8("caff\u00E8.txt"));
    list_->SetItemIndex(row);
    EXPECT_EQ(platform::LoadTextFile(list_->FileName()), "espresso");
    // The three files that fit the masks, plus the two made here.
    EXPECT_EQ(list_->Items().size(), 5);
}

TEST_F(FileListBoxTest, EntriesHaveTheItemHeightAndOneCanBeSelected) {
    // The list is sized and shown first so that its rows are laid out and can be measured.
    list_->resize(200, 200);
    list_->show();
    const QModelIndex first = list_->model()->index(0, 0);
    EXPECT_EQ(list_->visualRect(first).height(), 13);
    list_->setItemHeight(20);
    // Lays the rows out at once, so the new height can be measured on the next line.
    list_->doItemsLayout();
    EXPECT_EQ(list_->visualRect(first).height(), 20);
    EXPECT_EQ(list_->selectionMode(), QAbstractItemView::SingleSelection);
}

}  // namespace
