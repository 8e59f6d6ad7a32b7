// The designer's galleries and its two text-file buttons, driven as a user
// would: clicks on the entries and buttons, dialogs answered by the test.

#include "GalleryFixture.h"
#include "platform/core/TextCodec.h"
#include "platform/files/TextFile.h"

#include "OpenedUrls.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <memory>

namespace {

// Memo1 holds this text until a test or a load changes it, so finding it there afterwards proves
// that nothing was loaded, and finding it in Label1 proves that composing took the memo's text.
const QString kDesignedText = "Testo Scritta......";

class GalleryTest : public GalleryFixture {
protected:
    // Runs before AppFixture::SetUp(), so the files are already there when the galleries are first
    // filled.
    void MakeFiles() override {
        // The lone LF is deliberate: the tests that load this file expect CR LF in the memo, which
        // shows that line ends are converted on loading.
        WriteBytes(Path("b.txt"), "uno\ndue");
        WriteBytes(Path("A.eti"), "a");
        WriteBytes(Path("c.TXT"), "c");
        // This extension belongs to neither gallery, so the exact lists in the tests also prove
        // that other files are left out.
        WriteBytes(Path("nota.doc"), "d");
        // The tests recognise the decoded picture by this size of 20 by 10.
        QImage picture(20, 10, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(Path("mare.png"));
        picture.save(Path("Bosco.bmp"));
        // The name passes the picture filter although the content cannot be decoded, so the entry
        // is listed and only fails when it is used.
        WriteBytes(Path("rotto.jpg"), "not a picture");
    }

    // A real click on the entry, on the page that holds the gallery.
    void ClickEntry(platform::FileListBox* gallery, const QString& name) {
        // Qt can put off laying out a view, so the page is made current and the items are laid out
        // before visualRect() is asked; with a stale rectangle the click could miss the entry.
        Form1->PageControl1->setCurrentWidget(gallery->parentWidget());
        gallery->doItemsLayout();
        const int row = gallery->Items().indexOf(name);
        // A fatal assertion leaves only this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_GE(row, 0) << name.toStdString();
        const QRect entry = gallery->visualRect(gallery->model()->index(row, 0));
        QTest::mouseClick(gallery->viewport(), Qt::LeftButton, {}, entry.center());
    }

    // The second click of a double click lands on the desk screen that the
    // first one brought up, so the double click is delivered as the list's own.
    void DoubleClickEntry(platform::FileListBox* gallery, const QString& name) {
        const int row = gallery->Items().indexOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        // The signal does not move the selection, and the handlers work from the selected entry,
        // so it has to be selected first.
        gallery->SetItemIndex(row);
        emit gallery->doubleClicked(gallery->model()->index(row, 0));
    }

    void Choose(platform::FileListBox* gallery, const QString& name, bool doubleClick) {
        if (doubleClick)
            DoubleClickEntry(gallery, name);
        else
            ClickEntry(gallery, name);
    }
};

// The filters match extensions whatever their case, as c.TXT shows, and go by name alone, as the
// undecodable rotto.jpg shows. At the start neither gallery has a file selected, hence the empty
// FileName().
TEST_F(GalleryTest, TheTwoPagesListTheWorkingFolder) {
    EXPECT_EQ(Form1->PageControl1->currentWidget(), Form1->TabSheet1);
    EXPECT_EQ(Form1->FileListBox1->parentWidget(), Form1->TabSheet1);
    EXPECT_EQ(Form1->FileListBox2->parentWidget(), Form1->TabSheet2);
    EXPECT_EQ(Form1->FileListBox1->Items(), QStringList({"A.eti", "b.txt", "c.TXT"}));
    EXPECT_EQ(Form1->FileListBox2->Items(), QStringList({"Bosco.bmp", "mare.png", "rotto.jpg"}));
    for (platform::FileListBox* gallery : {Form1->FileListBox1, Form1->FileListBox2}) {
        EXPECT_EQ(gallery->Directory(), Folder());
        EXPECT_EQ(gallery->FileName(), QString());
        EXPECT_EQ(gallery->itemHeight(), 13);
        EXPECT_EQ(gallery->property("hint").toString(), "doppio click per aggiornare");
        EXPECT_EQ(gallery->toolTip(), QString());  // the hint is never shown
    }
}

TEST_F(GalleryTest, TheGalleriesFillTheirPages) {
    // The first page is current from the start; switching to the second gives both a turn at being
    // shown before their sizes are compared.
    Form1->PageControl1->setCurrentIndex(1);
    EXPECT_EQ(Form1->FileListBox1->geometry(), Form1->TabSheet1->rect());
    EXPECT_EQ(Form1->FileListBox2->geometry(), Form1->TabSheet2->rect());
}

TEST_F(GalleryTest, TheDialogsOfferTheirFilters) {
    // Caption and pattern alternate between the bars, so each string holds two pairs.
    EXPECT_EQ(Form1->OpenDialog2.Filter(), "*.txt|*.txt|*.eti|*.eti");
    EXPECT_EQ(Form1->SaveDialog1.Filter(), ".txt|.txt|.eti|.eti");
}

// The parameter is true for a double click and false for a single one, and both must lead to the
// same result.
class GestureTest : public GalleryTest, public testing::WithParamInterface<bool> {};

TEST_P(GestureTest, ATextEntryLoadsTheTextAndComposes) {
    Choose(Form1->FileListBox1, "b.txt", GetParam());
    // The file holds "uno", LF, "due"; the memo gets CR LF, and composing passes that on to the
    // label unchanged.
    EXPECT_EQ(Form1->Memo1->text(), "uno\r\ndue");
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_TRUE(Form2->isMaximized());
    EXPECT_EQ(Form2->Label1->caption(), "uno\r\ndue");
}

TEST_P(GestureTest, APictureEntryReplacesThePathAndComposes) {
    // An older path is put in first so that the check sees it replaced and not merely filled in.
    Form1->Edit1->setText("/altrove/vecchia.jpg");
    Choose(Form1->FileListBox2, "mare.png", GetParam());
    EXPECT_EQ(Form1->Edit1->text(), Folder() + "/mare.png");
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_TRUE(Form2->Image1->isVisible());
    EXPECT_EQ(Form2->Image1->GetPicture().size, QSize(20, 10));
    // Choosing a picture composes with whatever text the memo holds, here still the designed one.
    EXPECT_EQ(Form2->Label1->caption(), kDesignedText);
}

INSTANTIATE_TEST_SUITE_P(ClickAndDoubleClick, GestureTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "DoubleClick" : "Click";
                         });

TEST_F(GalleryTest, APictureEntryReplacesThePathEvenWithThePictureOff) {
    // CheckBox4 decides only whether the desk screen shows the picture; the path is taken over and
    // the composition made regardless.
    Form1->CheckBox4->setChecked(false);
    ClickEntry(Form1->FileListBox2, "Bosco.bmp");
    EXPECT_EQ(Form1->Edit1->text(), Folder() + "/Bosco.bmp");
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_FALSE(Form2->Image1->isVisible());
}

// Enter or Space loads the current entry as a click does; the arrow keys
// alone only move the selection.
TEST_F(GalleryTest, EnterOrSpaceLoadsTheEntryTheArrowsOnlyMoveToIt) {
    platform::FileListBox* gallery = Form1->FileListBox2;
    Form1->PageControl1->setCurrentWidget(gallery->parentWidget());
    gallery->setFocus();
    // The desk screen and the path are reset on each round, so every key has to prove its own
    // effect and cannot pass on what the previous one left.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        Form2->hide();
        Form1->Edit1->clear();
        gallery->SetItemIndex(0);  // Bosco.bmp
        // Bosco.bmp is row 0 and mare.png row 1, so one step down lands on mare.png. The empty
        // path checked below covers both SetItemIndex() and the arrow key.
        QTest::keyClick(gallery, Qt::Key_Down);
        EXPECT_EQ(gallery->FileName(), Folder() + "/mare.png");
        EXPECT_EQ(Form1->Edit1->text(), "") << "an arrow key loads nothing";
        EXPECT_FALSE(Form2->isVisible());
        QTest::keyClick(gallery, key);
        EXPECT_EQ(Form1->Edit1->text(), Folder() + "/mare.png") << key;
        EXPECT_TRUE(Form2->isVisible()) << key;
    }
}

// Unlike an unreadable text, a broken picture does not stop the composition: the path is taken
// over, the desk screen opens without a picture, and no error is reported.
TEST_F(GalleryTest, APictureThatDoesNotDecodeStillOpensTheDeskScreen) {
    ClickEntry(Form1->FileListBox2, "rotto.jpg");
    EXPECT_EQ(Form1->Edit1->text(), Folder() + "/rotto.jpg");
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_FALSE(Form2->Image1->isVisible());
    EXPECT_TRUE(Errors().isEmpty());
}

// The entry was listed when the folder was read; since then it has become
// something that cannot be read.
class UnreadableTextTest : public GalleryTest, public testing::WithParamInterface<const char*> {};

TEST_P(UnreadableTextTest, ChangesNothingAndComposesNothing) {
    // The gallery keeps the entry it listed at the start, so the name can still be clicked after
    // the file is gone. The "deleted" case stops here, as none of the branches below matches it.
    QFile::remove(Path("b.txt"));
    // As a std::string the comparisons below go by content; on the raw pointers they would compare
    // addresses.
    const std::string kind = GetParam();
    // Opening a FIFO in the ordinary way waits for a writer, so a load that did so would hang here
    // instead of failing.
    if (kind == "fifo") MakeFifo(Path("b.txt"));
    if (kind == "folder") QDir(Folder()).mkdir("b.txt");
    if (kind == "over the bound") {
        QFile file(Path("b.txt"));
        // The file must be open before resize() sets its length, and && keeps that order. One byte
        // past kMaxTextFileBytes is the shortest file over the bound.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) &&
                    file.resize(platform::kMaxTextFileBytes + 1));
    }

    ClickEntry(Form1->FileListBox1, "b.txt");
    EXPECT_EQ(Form1->Memo1->text(), kDesignedText);
    EXPECT_FALSE(Form2->isVisible());
    // This covers messages of every kind, not only error reports: the gallery stays silent.
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(Errors().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableTextTest,
                         testing::Values("deleted", "fifo", "folder", "over the bound"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names may hold only letters, digits and underscores, so "over
                             // the bound" becomes "over_the_bound".
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// A name made on another system, not valid UTF-8 (here Windows-1252).
class ForeignNameTest : public GalleryTest {
protected:
    void MakeFiles() override {
        GalleryTest::MakeFiles();
        // The path is built as bytes because a lone 0xE8 would not survive the way through a
        // QString and back. A hex escape takes in every hex digit after it; the dot is none, so it
        // ends the escape here.
        file_ = std::make_unique<RawNamedFile>(QFile::encodeName(Folder()) + "/caff\xE8.txt",
                                               "espresso");
        QImage picture(12, 7, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        // The picture is encoded in memory, since QImage::save() takes its file name as a QString,
        // which cannot spell this one.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        picture_ = std::make_unique<RawNamedFile>(QFile::encodeName(Folder()) + kPicture, png);
    }

    // Not valid UTF-8: a lone 0xE8 and a lone 0xFF.
    static constexpr const char* kPicture = "/lag\xE8-\xFF.png";
    // Held by the fixture, so that both objects outlive MakeFiles() and last through the test.
    std::unique_ptr<RawNamedFile> file_;
    std::unique_ptr<RawNamedFile> picture_;
};

TEST_F(ForeignNameTest, APictureIsShownFromTheGalleryAndOpenedByEditaImmagine) {
    // mid(1) drops the leading slash of kPicture, leaving the bare name as the gallery lists it.
    const QString name = platform::DecodeFileName(QByteArray(kPicture).mid(1));
    ASSERT_TRUE(Form1->FileListBox2->Items().contains(name));
    ClickEntry(Form1->FileListBox2, name);
    // Encoding the path must give back the exact bytes on disk; a replacement character in place
    // of 0xE8 or 0xFF would name a file that does not exist.
    EXPECT_EQ(platform::EncodeFileName(Form1->Edit1->text()),
              QFile::encodeName(Folder()) + kPicture);
    EXPECT_TRUE(Form2->Image1->isVisible());
    EXPECT_EQ(Form2->Image1->GetPicture().size, QSize(12, 7));

    // Set up before the action is triggered, so that it is in place when the URL goes out.
    OpenedUrls desktop;
    Form1->EditaImmagine1->trigger();
    ASSERT_EQ(desktop.urls.size(), 1);
    // The URL names the file's own bytes, which the desktop's opener decodes.
    EXPECT_EQ(desktop.urls[0].toEncoded(),
              "file://" + (QFile::encodeName(Folder()) + kPicture).toPercentEncoding("/"));
    // The tail is spelled out as a check that does not lean on the encoding calls above: byte 0xE8
    // becomes %E8 and 0xFF becomes %FF, while the slash, hyphen and dot stay as they are.
    EXPECT_TRUE(desktop.urls[0].toEncoded().endsWith("/lag%E8-%FF.png"));
}

TEST_F(ForeignNameTest, IsListedAndOpensByItsOwnBytes) {
    const QString name = platform::DecodeFileName("caff\xE8.txt");
    ASSERT_TRUE(Form1->FileListBox1->Items().contains(name));
    ClickEntry(Form1->FileListBox1, name);
    EXPECT_EQ(Form1->Memo1->text(), "espresso");
    EXPECT_EQ(Form2->Label1->caption(), "espresso");
}

TEST_F(GalleryTest, WithNothingSelectedTextsDoNothingAndPicturesComposeWithoutOne) {
    // Edit1 names a picture that exists, so the empty path and the hidden image below can only
    // come from the handler having replaced it.
    Form1->Edit1->setText(Path("mare.png"));
    // The handlers are called directly, because a click on an entry would select it.
    Form1->FileListBox1Click();
    EXPECT_EQ(Form1->Memo1->text(), kDesignedText);
    EXPECT_FALSE(Form2->isVisible());

    Form1->FileListBox2Click();
    EXPECT_EQ(Form1->Edit1->text(), QString());
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_FALSE(Form2->Image1->isVisible());
}

// BitBtn6: open a text file into the text box.
class OpenTextTest : public GalleryTest {
protected:
    void Answer(bool ok, const QString& fileName) {
        // The answer is stored in the dialog class and runs after this line, so ok and fileName
        // are captured by copy.
        platform::OpenDialog::answer = [=](platform::OpenDialog& dialog) {
            if (ok) dialog.SetFileName(fileName);
            return ok;
        };
        // The marker text goes in before the click, so afterwards the memo tells a load from a
        // refusal.
        Form1->Memo1->setText("scritto a mano");
        QTest::mouseClick(Form1->BitBtn6, Qt::LeftButton);
    }
};

TEST_F(OpenTextTest, OkLoadsTheFileWithoutComposing) {
    Answer(true, Path("b.txt"));
    EXPECT_EQ(Form1->Memo1->text(), "uno\r\ndue");
    EXPECT_FALSE(Form2->isVisible());
}

TEST_F(OpenTextTest, CancelKeepsTheTypedText) {
    // A successful load comes first, so that Cancel is also tested with a file chosen earlier;
    // that file must not be loaded again.
    Answer(true, Path("b.txt"));
    Answer(false, QString());
    EXPECT_EQ(Form1->Memo1->text(), "scritto a mano");
}

// The handler's guard is silent, as the gallery's is.
TEST_F(OpenTextTest, AFileThatCannotBeReadKeepsTheTextSilently) {
    MakeFifo(Path("tubo.txt"));
    QFile huge(Path("enorme.txt"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(platform::kMaxTextFileBytes + 1));
    // The four names stand for a FIFO, a missing file, a folder and a file one byte over the
    // bound; each must leave the marker text alone.
    for (const QString& name :
         {Path("tubo.txt"), Path("manca.txt"), Folder(), Path("enorme.txt")}) {
        Answer(true, name);
        EXPECT_EQ(Form1->Memo1->text(), "scritto a mano") << name.toStdString();
    }
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(Errors().isEmpty());
}

// BitBtn3: save the text box as a ".txt" file.
class SaveTextTest : public GalleryTest {
protected:
    // A fileName of std::nullopt stands for Cancel: the dialog is left untouched and answers
    // false.
    void SaveAs(const QString& text, const std::optional<QString>& fileName) {
        platform::SaveDialog::answer = [=](platform::SaveDialog& dialog) {
            if (fileName) dialog.SetFileName(*fileName);
            return fileName.has_value();
        };
        Form1->Memo1->setText(text);
        QTest::mouseClick(Form1->BitBtn3, Qt::LeftButton);
    }

    QStringList FolderEntries() const {
        // Hidden and System bring in dot files, FIFOs and broken links, so a temporary file left
        // behind by a save would show up in the comparison.
        return QDir(Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                        QDir::NoDotAndDotDot);
    }
};

TEST_F(SaveTextTest, SavingUnoAsProvaWritesThreeBytesListedInTesti) {
    // The chosen name has no extension. Exactly three bytes means no byte order mark and no added
    // line end, and the new entry appears without any call here to refresh the gallery.
    SaveAs("uno", Path("prova"));
    EXPECT_EQ(ReadBytes(Path("prova.txt")), "uno");
    EXPECT_EQ(Form1->FileListBox1->Items(), QStringList({"A.eti", "b.txt", "c.TXT", "prova.txt"}));
    EXPECT_TRUE(Errors().isEmpty());
    EXPECT_FALSE(Form2->isVisible());
}

TEST_F(SaveTextTest, TxtIsAlwaysAppended) {
    const std::pair<const char*, const char*> cases[] = {
        {"nota", "nota.txt"}, {"nota.eti", "nota.eti.txt"}, {"nota.txt", "nota.txt.txt"}};
    for (const auto& [chosen, written] : cases) {
        // The chosen name also serves as the text, so each file's content tells which save wrote
        // it.
        SaveAs(chosen, Path(chosen));
        EXPECT_EQ(ReadBytes(Path(written)), chosen);
        EXPECT_TRUE(Form1->FileListBox1->Items().contains(written)) << written;
    }
}

TEST_F(SaveTextTest, AnExistingFileIsReplacedWithoutAsking) {
    // "b" becomes b.txt, which already exists. Line ends are written as they stand in the memo, CR
    // LF included.
    SaveAs("uno\r\ndue\r\n", Path("b"));
    EXPECT_EQ(ReadBytes(Path("b.txt")), "uno\r\ndue\r\n");
    EXPECT_TRUE(messages_.empty());
    EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(SaveTextTest, CancelWritesNothing) {
    const QStringList before = FolderEntries();
    SaveAs("uno", std::nullopt);
    EXPECT_EQ(FolderEntries(), before);
    EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(SaveTextTest, AFailedSaveIsReportedAndTheGalleryIsNotRefreshed) {
    // This file appears after the gallery was last read, so it would be listed only if the failed
    // save had refreshed the gallery.
    WriteBytes(Path("nuovo.txt"), "scritto da un altro programma");
    // There is no folder "manca"; the report names the full path with ".txt" already appended.
    SaveAs("uno", Path("manca/nota"));
    EXPECT_EQ(Errors(),
              QStringList({QString("Impossibile salvare il file \"%1\": la cartella non esiste.")
                               .arg(Path("manca/nota.txt"))}));
    EXPECT_FALSE(Form1->FileListBox1->Items().contains("nuovo.txt"));
}

TEST_F(SaveTextTest, ASaveOverWhatIsNotARegularFileIsReportedAndTouchesNothing) {
    MakeFifo(Path("tubo"));
    // "nota" becomes nota.txt, a link to the FIFO. The link must be neither followed nor replaced,
    // so it is checked to be a link still.
    MakeLink(Path("tubo"), Path("nota.txt"));
    const QStringList before = FolderEntries();
    SaveAs("uno", Path("nota"));
    EXPECT_EQ(Errors(),
              QStringList({QString("Impossibile salvare il file \"%1\": non è un file normale.")
                               .arg(Path("nota.txt"))}));
    EXPECT_EQ(FolderEntries(), before);
    EXPECT_TRUE(QFileInfo(Path("nota.txt")).isSymLink());
    EXPECT_EQ(Form1->Memo1->text(), "uno");
}

TEST_F(SaveTextTest, ASaveCutShortLeavesTheOldFileWhole) {
    {
        // The limit holds only inside this block. Saving 1000 characters against 16 bytes must
        // fail, and the limit has to be gone before the later save, which is expected to work.
        const FileSizeLimit fullDisk(16);
        SaveAs(QString(1000, 'n'), Path("b"));
    }
    // The seven bytes from MakeFiles() are still complete, so the failed save neither emptied nor
    // partly overwrote the file.
    EXPECT_EQ(ReadBytes(Path("b.txt")), "uno\ndue");
    EXPECT_EQ(Errors(),
              QStringList({QString("Impossibile salvare il file \"%1\": il file è troppo grande.")
                               .arg(Path("b.txt"))}));
    SaveAs("uno", Path("b"));  // and the next save, with room, goes through
    EXPECT_EQ(ReadBytes(Path("b.txt")), "uno");
}

}  // namespace
