// The loader's dispatch by extension, its errors and its reuse of an
// unchanged file, and the picture view decoding again when it must show a
// reduced picture larger.

#include "ChildPeak.h"
#include "FileFixtures.h"
#include "PictureMaker.h"
#include "TestFiles.h"
#include "platform/components/LogoView.h"
#include "platform/components/PictureView.h"
#include "platform/core/Error.h"
#include "platform/pictures/Limits.h"
#include "platform/pictures/PictureLoader.h"
#include "platform/pictures/decoders/MetafileDecoder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pm = picturemaker;
using platform::FileStamp;

namespace {

// What was decoded, from which file and for which size, against what is wanted now. An empty size
// stands for full size on either side.
struct ReuseCase {
    const char* name;
    FileStamp decoded;
    QSize decodedFor;
    FileStamp now;
    QSize wanted;
    bool reuse;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name where it
// would otherwise dump the struct's bytes.
void PrintTo(const ReuseCase& c, std::ostream* os) { *os << c.name; }

// Path, file size and modification time. The rows that must not match each change one of the three
// and keep the other two, so a comparison that drops a field fails in a row of its own.
const FileStamp kFile{"/p/mare.jpg", 1000, 5000};

class Reuse : public testing::TestWithParam<ReuseCase> {};

// The target of the whole picture at most that large (empty: full size).
platform::pictures::DecodeTarget AtMost(QSize size) {
    platform::pictures::DecodeRequest request;
    // The size serves both as the display limit and as the size handed to Resolve, so a row states
    // its target with one number pair.
    request.maxDisplay = size;
    return platform::pictures::Resolve(request, size);
}

TEST_P(Reuse, OnlyTheSameFileDecodedLargeEnough) {
    const ReuseCase& c = GetParam();
    EXPECT_EQ(platform::CanReuse(c.decoded, AtMost(c.decodedFor), c.now, AtMost(c.wanted)),
              c.reuse);
}

// A larger decode serves a smaller wish (1920 x 1080 for 1280 x 720) but not the reverse, and a
// limited decode never serves full size. In the last row both stamps are empty and therefore
// equal, yet nothing has been decoded, so equality alone must not count as a match.
INSTANTIATE_TEST_SUITE_P(
    Table, Reuse,
    testing::Values(
        ReuseCase{"sameFileSameSize", kFile, {1920, 1080}, kFile, {1920, 1080}, true},
        ReuseCase{"sameFileSmaller", kFile, {1920, 1080}, kFile, {1280, 720}, true},
        ReuseCase{"sameFileFullSize", kFile, QSize(), kFile, {1920, 1080}, true},
        ReuseCase{"sameFileLargerWanted", kFile, {1280, 720}, kFile, {1920, 1080}, false},
        ReuseCase{"fullSizeWanted", kFile, {1920, 1080}, kFile, QSize(), false},
        ReuseCase{
            "otherPath", kFile, {1920, 1080}, {"/p/monti.jpg", 1000, 5000}, {1920, 1080}, false},
        ReuseCase{
            "sizeChanged", kFile, {1920, 1080}, {"/p/mare.jpg", 1001, 5000}, {1920, 1080}, false},
        ReuseCase{"touched", kFile, {1920, 1080}, {"/p/mare.jpg", 1000, 5001}, {1920, 1080}, false},
        ReuseCase{"nothingDecoded", FileStamp{}, QSize(), FileStamp{}, QSize(), false}),
    [](const testing::TestParamInfo<ReuseCase>& i) { return i.param.name; });

// One flat colour leaves no edges for JPEG compression to smear, so a test can check whichever
// pixel it likes.
QImage Filled(QRgb colour) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Moves the modification time on from the file's present one, not from the clock. An ASSERT that
// fails here leaves this function alone; the calling test runs on with the failure recorded.
void Touch(const QString& path, int secondsLater) {
    QFile f(path);
    // Setting a file time needs an open file; ReadWrite gives one without truncating the content,
    // as WriteOnly would.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QDateTime t = QFileInfo(path).lastModified().addSecs(secondsLater);
    ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
}

TEST(LoaderCache, UnchangedFileIsReusedAndAChangedOneDecodedAgain) {
    TestFiles files;
    const QString path = files.Write("mare.jpg", pm::Jpeg(Filled(0xffff0000)));
    const platform::pictures::Decoded first = platform::LoadPicture(path, {800, 600});
    const platform::pictures::Decoded again = platform::LoadPicture(path, {800, 600});
    // Copies of a QImage that share pixels have the same cache key, while a fresh decode gets a
    // new one even for identical colours.
    EXPECT_EQ(again.image.cacheKey(), first.image.cacheKey());  // the same pixels, not decoded

    // Same size, other content, a later modification time.
    files.Write("mare.jpg", pm::Jpeg(Filled(0xff0000ff)));
    // Two writes in quick succession can get the same time on a file system with coarse stamps, so
    // the difference is forced.
    Touch(path, 10);
    const platform::pictures::Decoded changed = platform::LoadPicture(path, {800, 600});
    EXPECT_NE(changed.image.cacheKey(), first.image.cacheKey());
    // JPEG is lossy, hence a comparison with some tolerance; the PNG tests below compare exactly.
    EXPECT_TRUE(Near(changed.image.pixel(10, 10), 0xff0000ff, 12));
}

// Both pictures have the same dimensions and are loaded back to back, so a loader that handed out
// its last picture without looking at the path would return red for the second.
TEST(LoaderCache, AnotherFileIsDecoded) {
    TestFiles files;
    const QString a = files.Write("a.png", pm::Png(Filled(0xffff0000)));
    const QString b = files.Write("b.png", pm::Png(Filled(0xff00ff00)));
    EXPECT_EQ(platform::LoadPicture(a).image.pixel(0, 0), 0xffff0000u);
    EXPECT_EQ(platform::LoadPicture(b).image.pixel(0, 0), 0xff00ff00u);
}

// The request used both for decoding ahead and for the later load. The two must ask for the same
// thing, or a kept picture could be too small to serve.
platform::pictures::DecodeRequest Fitted() {
    platform::pictures::DecodeRequest request;
    request.placement = platform::pictures::Placement{
        {800, 600}, platform::pictures::Fit::StretchProportionally, 1};
    return request;
}

// Whether the file shows in red through a load for the fitted placement.
bool LoadsRed(const QString& path) {
    // A load that fails throws platform::Error through this function instead of giving false, so
    // where a failure is expected the tests call LoadPicture directly under EXPECT_THROW.
    const platform::pictures::Decoded p = platform::LoadPicture(path, {Fitted(), Fitted()}).picture;
    return !p.IsNull() && Near(p.image.pixel(5, 5), 0xffff0000, 12);
}

TEST(DecodeAhead, ThePicturesDecodedAheadServeTheNextLoadsAFailureIsNotKept) {
    // Kept pictures belong to no object and outlast a test, so each test of this group starts by
    // dropping what earlier ones left.
    platform::ForgetLoadedPictures();
    TestFiles files;
    const QString jpg = files.Write("a.jpg", pm::Jpeg(Filled(0xffff0000)));
    const QString png = files.Write("b.png", pm::Png(Filled(0xffff0000)));
    const QString broken = files.Write("c.jpg", "not a picture");
    platform::DecodeAhead({jpg, png, broken}, Fitted());
    // The files are spoiled next. Without this wait a decode still under way could read the
    // spoiled bytes and the test would fail by chance.
    platform::WaitForDecodesAhead();
    // The content goes bad but the stamp still matches, so a load can show red only from the
    // picture kept in memory. Reading the file again would fail.
    SpoilKeepingStamp(jpg);
    SpoilKeepingStamp(png);
    EXPECT_TRUE(LoadsRed(jpg));
    EXPECT_TRUE(LoadsRed(png));
    // The broken file was in the list decoded ahead without disturbing the other two; its error
    // appears when it is loaded itself.
    EXPECT_THROW((void)platform::LoadPicture(broken, {Fitted(), Fitted()}), platform::Error);
}

// With room for three, decoding 1, 2, 3, 4 in turn leaves 2, 3 and 4. All the files are spoiled
// afterwards, so a load that succeeds shows the picture was kept and one that throws shows it was
// dropped.
TEST(DecodeAhead, AtMostThreePicturesAreKeptTheLatestFirst) {
    platform::ForgetLoadedPictures();
    TestFiles files;
    QStringList paths;
    for (const char* name : {"1.jpg", "2.jpg", "3.jpg", "4.jpg"})
        paths << files.Write(name, pm::Jpeg(Filled(0xffff0000)));
    for (const QString& path : paths) {  // one after the other: kept in this order
        // One path a call, with a wait after each: given all four at once, the order in which they
        // finish would not be fixed by the test.
        platform::DecodeAhead({path}, Fitted());
        platform::WaitForDecodesAhead();
    }
    for (const QString& path : paths) SpoilKeepingStamp(path);
    EXPECT_TRUE(LoadsRed(paths[3]));
    EXPECT_TRUE(LoadsRed(paths[2]));
    EXPECT_TRUE(LoadsRed(paths[1]));
    EXPECT_THROW((void)platform::LoadPicture(paths[0], {Fitted(), Fitted()}), platform::Error)
        << "the first one decoded went when the fourth came";
}

// Fitted into 800 x 600, a 1600 x 1200 picture needs half its resolution, so the kept copy has too
// few pixels for the full request. The file is left intact here because the second decode has to
// read it.
TEST(DecodeAhead, APictureDecodedAheadForLessThanANeedIsDecodedAgain) {
    platform::ForgetLoadedPictures();
    TestFiles files;
    const QString path = files.Write("a.jpg", pm::Jpeg(pm::Quadrants({1600, 1200})));
    platform::DecodeAhead({path}, Fitted());
    platform::WaitForDecodesAhead();
    platform::pictures::DecodeRequest full;  // at full resolution
    EXPECT_EQ(platform::LoadPicture(path, {full, full}).picture.image.size(), QSize(1600, 1200));
}

struct FormatCase {
    const char* fileName;
    // A function rather than the bytes, so that each picture is built when its test runs and not
    // while the table is being set up.
    std::function<QByteArray()> make;
    QSize size;
};

// This suite has no name generator, since file names contain dots and GoogleTest allows only
// letters, digits and underscores in test names. The tests are numbered, and this text tells which
// file a number means.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.fileName; }

class LoaderFormats : public testing::TestWithParam<FormatCase> {
protected:
    // The .emf and .wmf rows are drawn by a separate helper program, whose path comes from the
    // build. It is set for each test so that any one can run alone.
    void SetUp() override {
        platform::pictures::SetMetafileHelperPath(QStringLiteral(VELLAMORA_METAFILE_HELPER));
    }
};

TEST_P(LoaderFormats, EveryExtensionOfTheTableShows) {
    TestFiles files;
    const QString path = files.Write(GetParam().fileName, GetParam().make());
    const platform::pictures::Decoded p = platform::LoadPicture(path, {1920, 1080});
    // The size is the picture's own, as shown. The limit passed to the load is larger than any
    // row's picture, so it reduces none of them.
    EXPECT_EQ(p.size, GetParam().size);
    EXPECT_FALSE(p.IsNull());
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoaderFormats,
    testing::Values(FormatCase{"a.bmp",
                               [] {
                                   return pm::Bmp(pm::Quadrants({30, 20}));
                               },
                               {30, 20}},
                    FormatCase{"b.JPG",
                               [] {
                                   return pm::Jpeg(pm::Quadrants({30, 20}));
                               },
                               {30, 20}},
                    FormatCase{"c.jpeg",
                               [] {
                                   // Written with settings that make it show turned: the pixels go
                                   // in as 30 x 20 and the expected size is 20 x 30, so the size
                                   // must be taken after the turn.
                                   return pm::Jpeg(pm::Quadrants({30, 20}), {90, false, 6});
                               },
                               {20, 30}},
                    FormatCase{"d.Png",
                               [] {
                                   return pm::Png(pm::Quadrants({30, 20}));
                               },
                               {30, 20}},
                    FormatCase{"e.ICO",
                               [] {
                                   return pm::Ico({pm::Quadrants({32, 32})}, false);
                               },
                               {32, 32}},
                    FormatCase{"f.emf",
                               [] {
                                   return pm::Emf({30, 20}, Qt::white, Qt::red);
                               },
                               {30, 20}},
                    FormatCase{"g.WMF",
                               [] {
                                   // The last argument asks for a placeable WMF, which carries its
                                   // frame size. A plain one does not, and 30 x 20 could not be
                                   // expected of it.
                                   return pm::Wmf({30, 20}, Qt::white, Qt::red, true);
                               },
                               {30, 20}}));

// The flags are set after the load, as a composition sets them: the view
// decodes for the placement they give, on the offscreen screen (800 x 800),
// and again when a later placement needs more.
TEST(PictureView, ThePlacementSetAfterTheLoadDecidesWhatIsDecoded) {
    TestFiles files;
    const QString path = files.Write("large.jpg", pm::Jpeg(pm::Quadrants({1600, 1200})));
    platform::PictureView view;
    view.resize(400, 300);
    view.LoadFromFile(path);
    view.setStretch(true);
    view.setProportional(true);
    // The grab paints the view without a visible window, and the paint needs a picture decoded for
    // the flags as they stand now.
    view.grab();
    // Fitted into the screen at most: 800 x 600, decoded at 4/8.
    EXPECT_EQ(view.GetPicture().image.size(), QSize(800, 600));
    // Part is measured in the picture's own pixels, not the image's: an 800 x 600 image here
    // stands for all 1600 x 1200.
    EXPECT_EQ(view.GetPicture().Part(), QRect(0, 0, 1600, 1200));

    view.setStretch(false);
    view.setProportional(false);  // at its own size now: only the top-left shows
    // Going to own size makes the half-scale image too coarse, so this paint has to decode again.
    // It needs only the corner that can show, not the whole picture.
    const QImage shot = view.grab().toImage();
    const platform::pictures::Decoded& own = view.GetPicture();
    EXPECT_EQ(own.size, QSize(1600, 1200));
    EXPECT_TRUE(own.Part().contains(QRect(0, 0, 800, 800)));
    EXPECT_LE(own.Part().width(), 800 + 16) << "no more than the screen can show, in whole blocks";
    EXPECT_LE(own.Part().height(), 800 + 16);
    EXPECT_EQ(own.image.size(), own.Part().size()) << "at full resolution";
    // The last pixel of the 400 x 300 view. The red quadrant reaches to 800 x 600, so the whole
    // view lies inside it.
    EXPECT_TRUE(Near(shot.pixel(399, 299), 0xffff0000, 12));
}

TEST(PictureView, APictureLoadedFromAFileIsDecodedOnceItsPlacementIsKnown) {
    TestFiles files;
    const QString path = files.Write("large.jpg", pm::Jpeg(pm::Quadrants({1600, 1200})));
    platform::PictureView view;
    view.resize(400, 300);
    view.setStretch(true);
    view.LoadFromFile(path);
    // Before the event loop has run, the picture's size is known already.
    EXPECT_EQ(view.TargetRect(), QRect(0, 0, 400, 300));
    // The view is never shown or grabbed in this test, so no paint can bring about the decode; it
    // has to come from the event queue.
    QCoreApplication::processEvents();  // the decode queued by the load
    // Stretched over the screen (800 x 800) at most: 6/8 would cover it, the
    // full scale is faster, and its rows are reduced to the screen's size.
    EXPECT_EQ(view.GetPicture().image.size(), QSize(800, 800));
}

TEST(LogoView, APictureSetByTheWindowsDescriptionThatCannotLoadLeavesItEmpty) {
    TestFiles files;
    const QString good = files.Write("logo.png", pm::Png(pm::Quadrants({20, 10})));
    platform::LogoView view;
    // Set as a window's description sets it: through the property.
    ASSERT_TRUE(view.setProperty("pictureFile", good));
    ASSERT_FALSE(view.GetPicture().IsNull());
    // Three ways to fail: a resource that does not exist, a file whose content is not a picture,
    // and an extension the loader refuses.
    for (const QString& bad : {QString(":/no-such-logo.png"),
                               files.Write("broken.png", "not a png"), QString("logo.gif")}) {
        EXPECT_NO_THROW(view.setProperty("pictureFile", bad)) << bad.toStdString();
        EXPECT_TRUE(view.GetPicture().IsNull()) << bad.toStdString();
        // The name is kept although its picture did not load, so reading the property gives back
        // what was set.
        EXPECT_EQ(view.pictureFile(), bad);
    }
}

// The logo is a button: a left click released inside it is a click, any
// other is not. It draws at its own size whatever its own is.
TEST(LogoView, ALeftClickReleasedInsideIsAClick) {
    TestFiles files;
    platform::LogoView view;
    // Smaller than the 60 x 30 picture on purpose, so that the view's edge and the picture's edge
    // are different places.
    view.resize(40, 20);
    view.setPictureFile(files.Write("logo.png", pm::Png(pm::Quadrants({60, 30}))));
    EXPECT_EQ(view.TargetRect(), QRect(0, 0, 60, 30));
    QSignalSpy clicks(&view, &platform::LogoView::clicked);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 1);
    QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(10, 10));
    // At x = 45 the point is past the view's 40 pixels but still within the picture's 60, so it is
    // the view's rectangle that decides what counts as inside.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(45, 10));  // released outside
    // The spy keeps counting from the start, so 1 means that neither of the last two clicks was
    // reported.
    EXPECT_EQ(clicks.count(), 1);
}

// The view's two flags make its fit in whichever order they are set.
TEST(PictureView, TheFlagsMakeTheFitInAnyOrder) {
    using platform::pictures::Fit;
    // The four combinations: proportional alone shrinks, both stretch in proportion, stretch alone
    // fills, neither gives own size. SetFit works the other way and must bring the flags into line
    // with the fit.
    platform::PictureView view;
    view.setProportional(true);
    EXPECT_EQ(view.CurrentFit(), Fit::ShrinkProportionally);
    view.setStretch(true);
    EXPECT_EQ(view.CurrentFit(), Fit::StretchProportionally);
    view.setProportional(false);
    EXPECT_EQ(view.CurrentFit(), Fit::Stretch);
    EXPECT_TRUE(view.stretch());
    EXPECT_FALSE(view.proportional());
    view.SetFit(Fit::OwnSize);
    EXPECT_FALSE(view.stretch() || view.proportional());
}

TEST(PictureView, APictureThatCannotBeDecodedAgainAtPaintStaysAsItWas) {
    TestFiles files;
    const QString path = files.Write("large.jpg", pm::Jpeg(pm::Quadrants({1600, 1200})));
    platform::PictureView view;
    view.resize(400, 300);
    view.setStretch(true);
    view.setProportional(true);
    view.LoadFromFile(path);
    // Neither a paint nor the event loop has run, yet the fitted picture is expected here: asking
    // for it has to be enough. The copy is kept to compare with after the failed decode.
    const QImage fitted = view.GetPicture().image;
    ASSERT_EQ(fitted.size(), QSize(800, 600));
    // The file changes into something undecodable before the view needs more.
    files.Write("large.jpg", QByteArray(4096, 'x'));
    // Otherwise a picture still in memory might serve the paint and the unreadable file would
    // never be tried.
    platform::ForgetLoadedPictures();
    // Own size needs more than the 800 x 600 image holds, which is what makes the next paint try
    // to decode.
    view.setStretch(false);
    view.setProportional(false);
    EXPECT_NO_THROW(view.grab());
    // QImage compares by content, so this checks the pixels. The picture stays usable at its lower
    // resolution and still reports its full own size.
    EXPECT_EQ(view.GetPicture().image, fitted);
    EXPECT_EQ(view.GetPicture().size, QSize(1600, 1200));
}

struct PaintCase {
    const char* name;
    // Has an effect only together with withPicture, where it makes one pixel of the picture
    // transparent.
    bool alpha;
    bool withPicture;
};

void PrintTo(const PaintCase& c, std::ostream* os) { *os << c.name; }

class ViewPaint : public testing::TestWithParam<PaintCase> {};

TEST_P(ViewPaint, EveryPixelIsPaintedWithoutTheWindowsHelp) {
    // The view paints opaque: whatever was on the surface before must be
    // covered, by the picture or by the window colour (also under the
    // transparent parts of a picture).
    QWidget window;
    // The colour is set on the parent; the view, being its child, inherits the palette and must
    // paint with it.
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(10, 20, 30));
    window.setPalette(palette);
    platform::PictureView view(&window);
    view.resize(100, 80);
    if (GetParam().withPicture) {
        // The format has an alpha channel in both picture rows, so the opaque row also covers an
        // image that could be transparent but is not.
        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(0xffff0000);
        if (GetParam().alpha) image.setPixel(5, 5, 0x00000000);
        view.SetPicture({image, image.size()});
    }
    QImage surface(100, 80, QImage::Format_RGB32);
    surface.fill(0xffff00ff);  // stale content
    // Empty flags switch off the background that QWidget::render draws by default, so whatever
    // covers the magenta was painted by the view itself.
    view.render(&surface, QPoint(), QRegion(), QWidget::RenderFlags());
    // The window colour (10, 20, 30) in hexadecimal is 0a, 14, 1e. The point lies outside the 40 x
    // 30 picture, so this holds in all three rows.
    EXPECT_EQ(surface.pixel(90, 70), 0xff0a141eu);  // beside the picture
    if (GetParam().withPicture) {
        EXPECT_EQ(surface.pixel(20, 20), 0xffff0000u);
        EXPECT_EQ(surface.pixel(5, 5), GetParam().alpha ? 0xff0a141eu : 0xffff0000u);
    } else {
        EXPECT_EQ(surface.pixel(5, 5), 0xff0a141eu);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ViewPaint,
                         testing::Values(PaintCase{"opaquePicture", false, true},
                                         PaintCase{"transparentPixel", true, true},
                                         PaintCase{"noPicture", false, false}),
                         [](const testing::TestParamInfo<PaintCase>& i) { return i.param.name; });

// The quadrants of a 300 x 200 picture meet at (150, 100), inside the 200 x 150 view, so all four
// colours show. In the second pass x = 190 falls on image pixel 95 of 150, past the middle at 75
// and so still green; an image drawn without enlarging would end at 150 and miss that point.
TEST(PictureView, LargerThanTheViewItShowsItsTopLeftPart) {
    // At full resolution, and decoded at half: the part that shows is the
    // same either way.
    for (const QSize decoded : {QSize(300, 200), QSize(150, 100)}) {
        platform::PictureView view;
        view.resize(200, 150);
        view.SetPicture({pm::Quadrants(decoded), QSize(300, 200)});
        const QImage shot = view.grab().toImage();
        EXPECT_EQ(shot.pixel(10, 10), 0xffff0000u) << decoded;
        EXPECT_EQ(shot.pixel(190, 10), 0xff00ff00u) << decoded;
        EXPECT_EQ(shot.pixel(10, 140), 0xff0000ffu) << decoded;
        EXPECT_EQ(shot.pixel(190, 140), 0xffffffffu) << decoded;
    }
}

// A picture whose own size is huge, shown at its own size in a small view,
// costs the part that shows, not the size it claims; each case is painted
// in a child process whose peak memory is measured.
struct HugeCase {
    const char* name;
    std::function<void(platform::PictureView&, TestFiles&)> load;
    // Returns a bool because it runs in the child, where a failed EXPECT would not reach the
    // parent's results; the answer travels back as the exit code.
    std::function<bool(const QImage& shot, const QImage& decoded)> shows;
    qint64 maxExtraBytes;
};

void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }

class HugeOwnSize : public testing::TestWithParam<HugeCase> {};

// The view shows only the top-left of the red quadrant.
bool AllRed(const QImage& shot, const QImage&) {
    // Two opposite corners of the 400 x 300 view. With an own size of 16000 x 16000 the red
    // quadrant is 8000 pixels a side, far larger than the view.
    return shot.pixel(0, 0) == 0xffff0000u && shot.pixel(399, 299) == 0xffff0000u;
}

TEST_P(HugeOwnSize, PaintsOnlyThePartThatShows) {
    TestFiles files;
    platform::PictureView view;
    view.resize(400, 300);
    // The load is started before the child exists, so that the child's measure is about painting,
    // along with any decoding the paint itself calls for.
    GetParam().load(view, files);
    ASSERT_FALSE(view.GetPicture().IsNull());
    const ChildResult r = RunInChild([&] {
        const QImage shot = view.grab().toImage();
        return shot.size() == QSize(400, 300) && GetParam().shows(shot, view.GetPicture().image)
                   ? 0
                   : 1;
    });
    // Checked first and fatally, because after a crash neither the exit code nor the memory figure
    // would mean anything.
    ASSERT_TRUE(r.exited) << "the paint crashed";
    EXPECT_EQ(r.code, 0) << "the top-left part is not what shows";
    EXPECT_LT(r.extraBytes, GetParam().maxExtraBytes) << (r.extraBytes >> 20) << " MB";
}

INSTANTIATE_TEST_SUITE_P(
    Table, HugeOwnSize,
    testing::Values(HugeCase{"reducedCopyOfAGiant",
                             [](platform::PictureView& v, TestFiles&) {
                                 // An image of 200 x 200 standing for 16000 x 16000. Enlarged
                                 // whole at 4 bytes a pixel it would take 1,024,000,000 bytes,
                                 // against a bound of 64 MB (67,108,864 bytes).
                                 v.SetPicture({pm::Quadrants({200, 200}), QSize(16000, 16000)});
                             },
                             AllRed, 64LL << 20},
                    HugeCase{"metafileFrameAtItsLimit",
                             [](platform::PictureView& v, TestFiles&) {
                                 // Enlarged whole, this one would need about 17 GB. The view
                                 // covers little more than 6 of the image's pixels across, since
                                 // each stands for about 64 of the picture's.
                                 v.SetPicture({pm::Quadrants({1024, 1024}), QSize(65535, 65535)});
                             },
                             AllRed, 64LL << 20},
                    // Drawn by the helper at its limit, its frame 65535 pixels a side.
                    HugeCase{"wmfWithAGiantFrame",
                             [](platform::PictureView& v, TestFiles& files) {
                                 // This suite has no fixture that sets the helper's path, so the
                                 // row does it before its load.
                                 platform::pictures::SetMetafileHelperPath(
                                     QStringLiteral(VELLAMORA_METAFILE_HELPER));
                                 v.LoadFromFile(files.Write(
                                     "giant.wmf", QByteArray::fromHex(
                                                      "d7cdc69a000000800080ff7fff7f6000000000007157"
                                                      "010009000003280000000100070000000000"
                                                      "050000000b0200800080"
                                                      "050000000c02ff7fff7f"
                                                      "07000000fc020000000000ff0000"
                                                      "040000002d010000"
                                                      "070000001b04ff7fff7f00800080"
                                                      "030000000000")));
                             },
                             // The top-left of what the helper drew, enlarged.
                             [](const QImage& shot, const QImage& decoded) {
                                 // If the drawing is 4096 pixels a side, each of its pixels covers
                                 // about 16 of the picture's 65535. View point (200, 150) then
                                 // falls at 12.5 and 9.4, that is in drawn pixel (12, 9). These
                                 // numbers depend on the drawing's size and must change with it.
                                 return shot.pixel(200, 150) == decoded.pixel(12, 9);
                             },
                             platform::pictures::kMaxPictureMemoryBytes},
                    // Decoded again for its own size, within the bound.
                    HugeCase{"jpegClaimingAGiantSize",
                             [](platform::PictureView& v, TestFiles& files) {
                                 QByteArray jpeg = pm::Jpeg(pm::Quadrants({16, 16}), {100});
                                 // The marker of a baseline JPEG frame header. A progressive file
                                 // has another marker, so the search relies on the test picture
                                 // being written as baseline.
                                 const qsizetype sof = jpeg.indexOf(QByteArray("\xff\xc0", 2));
                                 // After the two marker bytes come two of length and one of
                                 // precision, so the height starts at offset 5 and the width at 7,
                                 // high byte first. 16000 is 0x3E80, written as 3E and then 80.
                                 jpeg[sof + 5] = char(16000 >> 8),
                                            jpeg[sof + 6] = char(16000 & 0xff);
                                 jpeg[sof + 7] = char(16000 >> 8),
                                            jpeg[sof + 8] = char(16000 & 0xff);
                                 v.LoadFromFile(files.Write("giant.jpg", jpeg));
                             },
                             // Its data is 16 x 16 quadrants at the top-left corner.
                             [](const QImage& shot, const QImage&) {
                                 // Only 16 x 16 pixels of real data exist, the red quadrant being
                                 // 8 x 8, so the test looks near the corner and not at the whole
                                 // view as AllRed does. The thresholds leave room for JPEG loss.
                                 return qRed(shot.pixel(3, 3)) > 200 &&
                                        qGreen(shot.pixel(3, 3)) < 50;
                             },
                             platform::pictures::kMaxPictureMemoryBytes}),
    [](const testing::TestParamInfo<HugeCase>& i) { return i.param.name; });

}  // namespace

namespace {

// Turns the outcome into text so that one comparison covers both cases: the error's message, or
// "loaded" on success. An exception of another type is not caught and fails the test.
QString LoadErrorOf(const QString& path) {
    try {
        platform::LoadPicture(path);
    } catch (const platform::Error& error) {
        return error.Message();
    }
    return "loaded";
}

}  // namespace

// The extension is what follows the last dot of the last path component, so .jpg.tif gives tif and
// a dot in a folder's name does not count. The message keeps the case as typed. The test creates
// none of these files: the refusal depends on the name alone.
TEST(PictureLoader, RefusesUnknownExtensionsWithTheirName) {
    EXPECT_EQ(LoadErrorOf(""), "Unknown picture file extension (.)");
    EXPECT_EQ(LoadErrorOf("/img/mare"), "Unknown picture file extension (.)");
    EXPECT_EQ(LoadErrorOf("/img/mare.GIF"), "Unknown picture file extension (.GIF)");
    EXPECT_EQ(LoadErrorOf("/img/mare.jpg.tif"), "Unknown picture file extension (.tif)");
    EXPECT_EQ(LoadErrorOf("/img.jpg/mare"), "Unknown picture file extension (.)");
    EXPECT_EQ(LoadErrorOf("/img/mare."), "Unknown picture file extension (.)");
}

TEST(PictureLoader, PicksTheDecoderByExtensionWithoutCase) {
    QTemporaryDir dir;
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (const char* name : {"a.bmp", "b.JPG", "c.jpeg", "d.Png"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        // The part after the dot in lower case, so "b.JPG" becomes "jpg".
        const QByteArray format = QString(name).section('.', 1).toLower().toLatin1();
        // The format is named outright, with "jpg" mapped to "jpeg", so what is written does not
        // depend on how Qt reads the mixed-case suffix.
        ASSERT_TRUE(image.save(path, format == "jpg" ? "jpeg" : format.constData()));
        const platform::pictures::Decoded picture = platform::LoadPicture(path);
        EXPECT_EQ(picture.size, QSize(30, 20));
        EXPECT_FALSE(picture.IsNull());
    }
}

TEST(PictureLoader, AMissingOrMisnamedFileFails) {
    QTemporaryDir dir;
    // Only the fact of an error is checked; its wording is left open.
    EXPECT_NE(LoadErrorOf(dir.filePath("none.png")), "loaded");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // PNG data under a .jpg name: a valid picture that would load if the loader looked at the
    // content.
    ASSERT_TRUE(image.save(dir.filePath("png.jpg"), "png"));
    EXPECT_NE(LoadErrorOf(dir.filePath("png.jpg")), "loaded");  // chosen by extension, not content
}
