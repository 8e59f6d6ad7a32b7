// Following the composition's files (--follow, and --show by default): while
// the desk screen shows, a picture rewritten, replaced by a rename or created
// again shows once all of it has decoded, the last good one staying until
// then; the text box takes a changed text file only while it holds the
// file's text unchanged; the galleries follow their folder.

#include "AppFixture.h"
#include "platform/files/FileFollower.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// A picture of grain with a block of one colour at its top-left corner,
// which the desk screen shows at its own size there. The grain keeps the
// file large, so that half of it holds the block and not the rest.
QByteArray PictureBytes(QColor block, const char* format = "PNG") {
    QImage image(320, 240, QImage::Format_RGB32);
    QRandomGenerator grain(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, grain.generate() | 0xff000000);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) image.setPixelColor(x, y, block);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

void ReplaceByRename(const QString& path, const QByteArray& bytes) {
    Write(path + ".part", bytes);
    if (::rename(qPrintable(path + ".part"), qPrintable(path)) != 0) qFatal("cannot rename");
}

// Long enough for two looks of the follower's, and the decode they start.
constexpr int kSettleMs = platform::kFilePollMs * 2 + 500;

class Following : public StartedWithOptions {
protected:
    void StartWith(platform::DeskValues desk) {
        picture_ = folder_.filePath("mare.png");
        text_ = folder_.filePath("avviso.txt");
        Write(picture_, PictureBytes(Qt::red));
        Write(text_, "Chiuso oggi");
        desk["text-file"] = "avviso.txt";
        Start(desk);
        Form1->Edit1->setText(picture_);
        Form1->CheckBox4->setChecked(true);
    }
    void Compose() {
        Form1->BitBtn1->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Form2->isVisible(); }));
        (void)QTest::qWaitFor([&] { return Shown() == QColor(Qt::red); });
        ASSERT_EQ(Shown(), QColor(Qt::red));
    }
    QColor Shown() const { return DeskScreen().pixelColor(10, 10); }

    QString picture_;
    QString text_;
};

struct PictureChange {
    const char* name;
    std::function<void(const QString& path)> make;
};

void PrintTo(const PictureChange& c, std::ostream* out) { *out << c.name; }

class FollowedPicture : public Following, public testing::WithParamInterface<PictureChange> {};

// clang-format off
const PictureChange kPictureChanges[] = {
    {"rewrittenInPlace",  [](const QString& p) { Write(p, PictureBytes(Qt::blue)); }},
    {"replacedByRename",  [](const QString& p) { ReplaceByRename(p, PictureBytes(Qt::blue)); }},
    {"removedAndCreated", [](const QString& p) { QFile::remove(p); Write(p, PictureBytes(Qt::blue)); }},
};
// clang-format on

TEST_P(FollowedPicture, ShowsTheNewPicture) {
    StartWith({{"follow", "1"}});
    Compose();
    QSignalSpy reloads(Form2->Image1, &platform::PictureView::reloadEnded);
    GetParam().make(picture_);
    (void)QTest::qWaitFor([&] { return Shown() == QColor(Qt::blue); }, kSettleMs);
    ASSERT_EQ(Shown(), QColor(Qt::blue));
    ASSERT_GE(reloads.size(), 1);
    EXPECT_TRUE(reloads.last().at(1).toBool());
    // The composition as it was: the picture's place, the text.
    EXPECT_EQ(Form2->Label1->caption(), "Chiuso oggi");
    EXPECT_TRUE(Form2->Image1->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Table, FollowedPicture, testing::ValuesIn(kPictureChanges),
                         [](const testing::TestParamInfo<PictureChange>& i) {
                             return i.param.name;
                         });

// The first half of a picture being written never shows: the last good one
// stays, and the whole one shows when the rest is written.
TEST_F(Following, AHalfWrittenPictureKeepsTheLastGoodOneUntilItIsWhole) {
    StartWith({{"follow", "1"}});
    Compose();
    QSignalSpy reloads(Form2->Image1, &platform::PictureView::reloadEnded);
    const QByteArray blue = PictureBytes(Qt::blue);
    Write(picture_, blue.left(blue.size() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reloads.isEmpty(); }, kSettleMs));
    EXPECT_FALSE(reloads.first().at(1).toBool());
    EXPECT_EQ(Shown(), QColor(Qt::red));
    EXPECT_TRUE(Form2->Image1->isVisible());
    // Tried again at the next look too: still half, still the last good one.
    QTest::qWait(kSettleMs);
    EXPECT_EQ(Shown(), QColor(Qt::red));
    EXPECT_GE(reloads.size(), 2);

    Write(picture_, blue);
    (void)QTest::qWaitFor([&] { return Shown() == QColor(Qt::blue); }, kSettleMs);
    ASSERT_EQ(Shown(), QColor(Qt::blue));
}

// A picture broken for good, or gone, leaves what shows.
TEST_F(Following, ABrokenOrRemovedPictureKeepsWhatShows) {
    StartWith({{"follow", "1"}});
    Compose();
    QSignalSpy reloads(Form2->Image1, &platform::PictureView::reloadEnded);
    Write(picture_, QByteArray(4096, 'x'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reloads.isEmpty(); }, kSettleMs));
    EXPECT_FALSE(reloads.first().at(1).toBool());
    QFile::remove(picture_);
    QTest::qWait(kSettleMs);
    EXPECT_EQ(Shown(), QColor(Qt::red));
    EXPECT_TRUE(Form2->Image1->isVisible());
}

struct TextCase {
    const char* name;
    bool editedBeforeComposing;
    bool editedAfterComposing;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class FollowedText : public Following, public testing::WithParamInterface<TextCase> {};

// The text box takes the new text only while it holds the file's text; what
// the user typed stays there, and the desk screen keeps what it composed.
TEST_P(FollowedText, TheTextBoxTakesItOnlyUnchanged) {
    StartWith({{"follow", "1"}});
    const TextCase& c = GetParam();
    if (c.editedBeforeComposing) Form1->Memo1->setText("Scritto a mano");
    Compose();
    const QString composed = Form2->Label1->caption();
    if (c.editedAfterComposing) Form1->Memo1->setText("Scritto dopo");
    const QString typed = Form1->Memo1->text();
    ReplaceByRename(text_, "Aperto\ndalle 9");
    const bool takes = !c.editedBeforeComposing && !c.editedAfterComposing;
    if (takes) {
        (void)QTest::qWaitFor([&] { return Form1->Memo1->text() == "Aperto\r\ndalle 9"; },
                              kSettleMs);
        ASSERT_EQ(Form1->Memo1->text(), "Aperto\r\ndalle 9");
        EXPECT_EQ(Form2->Label1->caption(), "Aperto\r\ndalle 9");
        // And again: the box still holds what the file gave.
        Write(text_, "Chiuso");
        (void)QTest::qWaitFor([&] { return Form2->Label1->caption() == "Chiuso"; }, kSettleMs);
        ASSERT_EQ(Form2->Label1->caption(), "Chiuso");
    } else {
        QTest::qWait(kSettleMs);
        EXPECT_EQ(Form1->Memo1->text(), typed);
        EXPECT_EQ(Form2->Label1->caption(), composed);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, FollowedText, testing::Values(
    TextCase{"unchanged",             false, false},
    TextCase{"editedBeforeComposing", true,  false},
    TextCase{"editedAfterComposing",  false, true}),
    [](const testing::TestParamInfo<TextCase>& i) { return i.param.name; });
// clang-format on

// A text file opened, saved or picked in "Testi" is the one followed from
// the next composition: here the one picked in the gallery.
TEST_F(Following, TheTextFileLastLoadedIsTheOneFollowed) {
    StartWith({{"follow", "1"}});
    const QString other = folder_.filePath("orari.txt");
    Write(other, "Orari");
    Form1->FileListBox1->SetDirectory(folder_.path());
    Form1->FileListBox1->SetItemIndex(int(Form1->FileListBox1->Items().indexOf("orari.txt")));
    Form1->FileListBox1Click();
    (void)QTest::qWaitFor([&] { return Form2->Label1->caption() == "Orari"; });
    ASSERT_EQ(Form2->Label1->caption(), "Orari");
    Write(text_, "Non seguito");
    Write(other, "Orari nuovi");
    (void)QTest::qWaitFor([&] { return Form2->Label1->caption() == "Orari nuovi"; }, kSettleMs);
    ASSERT_EQ(Form2->Label1->caption(), "Orari nuovi");
    EXPECT_EQ(Form1->Memo1->text(), "Orari nuovi");
}

// Closed, the desk screen follows nothing: the next composition takes what
// the files hold then.
TEST_F(Following, AClosedDeskScreenFollowsNothing) {
    StartWith({{"follow", "1"}});
    Compose();
    Form2->Chiudi1Click();
    Write(text_, "Cambiato");
    Write(picture_, PictureBytes(Qt::blue));
    QTest::qWait(kSettleMs);
    EXPECT_EQ(Form1->Memo1->text(), "Chiuso oggi");
}

struct SwitchCase {
    const char* name;
    platform::DeskValues desk;
    bool follows;
};

void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

class FollowSwitch : public Following, public testing::WithParamInterface<SwitchCase> {};

// On with --follow, and with --show unless follow=0; the galleries follow
// their folder then, and a changed picture recomposes only then.
TEST_P(FollowSwitch, FollowsOnlyWhenAsked) {
    StartWith(GetParam().desk);
    EXPECT_EQ(Form1->FileListBox1->Following(), GetParam().follows);
    EXPECT_EQ(Form1->FileListBox2->Following(), GetParam().follows);
    Compose();  // --show composed before the picture was named
    QSignalSpy reloads(Form2->Image1, &platform::PictureView::reloadEnded);
    ReplaceByRename(picture_, PictureBytes(Qt::blue));
    if (GetParam().follows) {
        (void)QTest::qWaitFor([&] { return reloads.size() == 1; }, kSettleMs);
        ASSERT_EQ(reloads.size(), 1);
        EXPECT_TRUE(reloads.at(0).at(1).toBool());
        EXPECT_EQ(Shown(), QColor(Qt::blue));
    } else {
        QTest::qWait(kSettleMs);
        EXPECT_TRUE(reloads.isEmpty());
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, FollowSwitch, testing::Values(
    SwitchCase{"none",             {},                              false},
    SwitchCase{"follow",           {{"follow", "1"}},               true},
    SwitchCase{"show",             {{"show", "1"}},                 true},
    SwitchCase{"showButNotFollow", {{"show", "1"}, {"follow", "0"}}, false},
    SwitchCase{"followOff",        {{"follow", "off"}},             false}),
    [](const testing::TestParamInfo<SwitchCase>& i) { return i.param.name; });
// clang-format on

}  // namespace
