/*
 * Encodes JPEGs in memory and checks what the decoder makes of them: the upright size, the scale
 * chosen for a target, regions, the byte bound and decoding in bands on several threads. Pictures
 * of four plain quadrants show, within a tolerance for lossy coding, that each part lands where it
 * should. Photo-like pictures are compared bit for bit with a second decode of the same bytes by
 * another route, so they need no stored reference. Throughout, `size` is that of the whole upright
 * picture, whatever the size of the image delivered.
 */
#include "platform/pictures/decoders/JpegDecoder.h"
#include "PictureMaker.h"
#include "TestFiles.h"
#include "platform/core/Error.h"
#include "platform/pictures/Scale.h"

#include <gtest/gtest.h>

namespace pp = platform::pictures;
namespace pm = picturemaker;

namespace {

// The quadrants' colours in reading order: top left, top right, bottom left, bottom right.
constexpr QRgb kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kWhite = 0xffffffff;

// `decoded` is the size of the image delivered, after any reduction that follows the DCT scaling.
// An empty target means full size, and a target larger than the picture does not enlarge it.
struct ScaleCase {
    QSize target;
    QSize decoded;
};

// googletest finds this by argument-dependent lookup and describes a failing case with it instead
// of dumping the bytes of the struct.
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << "target " << c.target; }

class JpegScale : public testing::TestWithParam<ScaleCase> {};

TEST_P(JpegScale, DecodesAtCoveringScaleAndKeepsWholeSize) {
    const QByteArray jpeg = pm::Jpeg(pm::Quadrants({640, 480}));
    const pp::Decoded d = pp::DecodeJpegData(jpeg, {GetParam().target});
    EXPECT_EQ(d.size, QSize(640, 480));
    EXPECT_EQ(d.image.size(), GetParam().decoded);
    EXPECT_EQ(d.image.format(), QImage::Format_RGB32);
    const QImage& i = d.image;
    // The centres of the quadrants, far from the colour edges, where lossy coding and scaling mix
    // the neighbours.
    EXPECT_TRUE(Near(i.pixel(i.width() / 4, i.height() / 4), kRed, 12));
    EXPECT_TRUE(Near(i.pixel(3 * i.width() / 4, i.height() / 4), kGreen, 12));
    EXPECT_TRUE(Near(i.pixel(i.width() / 4, 3 * i.height() / 4), kBlue, 12));
    EXPECT_TRUE(Near(i.pixel(3 * i.width() / 4, 3 * i.height() / 4), kWhite, 12));
}

INSTANTIATE_TEST_SUITE_P(Table, JpegScale,
                         testing::Values(ScaleCase{QSize(), {640, 480}},
                                         ScaleCase{{1920, 1080}, {640, 480}},
                                         ScaleCase{{80, 60}, {80, 60}},
                                         // 3/8 would cover it: 4/8, reduced to the target.
                                         ScaleCase{{240, 100}, {240, 100}},
                                         ScaleCase{{320, 240}, {320, 240}},
                                         // 5/8 would: the full scale, reduced.
                                         ScaleCase{{321, 240}, {321, 240}}));

// The EXIF orientation and what it does to a stored 64 x 48 picture. Values 5 to 8 swap the sides,
// giving 48 x 64. With 6 the picture is turned a quarter clockwise, so the red top-left quadrant
// ends at the top right, around (40, 8); with 3 it is turned by half, to around (56, 40).
struct OrientationCase {
    int orientation;
    QSize upright;
    QPoint red;  // where the stored top-left (red) quadrant shows upright
};

void PrintTo(const OrientationCase& c, std::ostream* os) { *os << "orientation " << c.orientation; }

class JpegOrientation : public testing::TestWithParam<OrientationCase> {};

TEST_P(JpegOrientation, ShowsUpright) {
    const OrientationCase& c = GetParam();
    // EXIF data states its own byte order, and the tag has to be read alike in both.
    for (bool bigEndian : {true, false}) {
        pm::JpegOptions o;
        o.orientation = c.orientation;
        o.bigEndianExif = bigEndian;
        const QByteArray jpeg = pm::Jpeg(pm::Quadrants({64, 48}), o);
        const pp::Decoded d = pp::DecodeJpegData(jpeg, {});
        EXPECT_EQ(d.size, c.upright);
        // An ASSERT, because the point looked up next may lie outside an image whose sides were
        // not swapped.
        ASSERT_EQ(d.image.size(), c.upright);
        EXPECT_TRUE(Near(d.image.pixel(c.red), kRed, 12)) << "orientation " << c.orientation;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, JpegOrientation,
    testing::Values(OrientationCase{1, {64, 48}, {8, 8}}, OrientationCase{3, {64, 48}, {56, 40}},
                    OrientationCase{6, {48, 64}, {40, 8}}, OrientationCase{8, {48, 64}, {8, 56}},
                    OrientationCase{5, {48, 64}, {8, 8}}, OrientationCase{2, {64, 48}, {56, 8}}));

TEST(JpegOrientation, ScaleIsChosenForTheUprightTarget) {
    // Stored 4000 x 3000 with orientation 6 is a 3000 x 4000 portrait; a
    // 750 x 1000 target is exactly an eighth of it.
    pm::JpegOptions o;
    o.orientation = 6;
    o.quality = 50;
    const QByteArray jpeg = pm::Jpeg(pm::Quadrants({4000, 3000}), o);
    // An eighth of the upright picture: 3000 / 8 by 4000 / 8. The target is given upright, as
    // `size` is, while the stored picture lies on its side.
    const pp::Decoded d = pp::DecodeJpegData(jpeg, {QSize(375, 500)});
    EXPECT_EQ(d.size, QSize(3000, 4000));
    EXPECT_EQ(d.image.size(), QSize(375, 500));
}

struct ColourCase {
    const char* name;
    pm::JpegOptions options;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class JpegColour : public testing::TestWithParam<ColourCase> {};

TEST_P(JpegColour, DecodesToOpaqueRgb32) {
    const QByteArray jpeg = pm::Jpeg(pm::Quadrants({64, 48}), GetParam().options);
    const pp::Decoded d = pp::DecodeJpegData(jpeg, {});
    ASSERT_EQ(d.image.size(), QSize(64, 48));
    EXPECT_EQ(d.image.format(), QImage::Format_RGB32);
    // The centre of the white quadrant. Adobe CMYK files store their inks inverted, so a decoder
    // that missed this would give a dark pixel here.
    const QRgb white = d.image.pixel(56, 40);
    EXPECT_TRUE(Near(white, kWhite, 12)) << std::hex << white;
    // A grayscale picture has no blue left to compare, only its brightness.
    if (!GetParam().options.grayscale) {
        EXPECT_TRUE(Near(d.image.pixel(8, 40), kBlue, 16));
    }
}

// The options are given by position: the second value makes the file progressive, the fifth
// grayscale and the sixth Adobe CMYK. A field put in before them in JpegOptions would shift their
// meaning.
INSTANTIATE_TEST_SUITE_P(
    Table, JpegColour,
    testing::Values(ColourCase{"baseline", {}},
                    ColourCase{"progressive", {90, true, 0, true, false, false}},
                    ColourCase{"grayscale", {90, false, 0, true, true, false}},
                    ColourCase{"adobeCmyk", {90, false, 0, true, false, true}}),
    [](const testing::TestParamInfo<ColourCase>& i) { return i.param.name; });

TEST(Jpeg, TruncatedFileShowsWhatDecoded) {
    const QByteArray jpeg = pm::Jpeg(pm::Quadrants({256, 256}));
    // A baseline file stores its rows from top to bottom, so the first two thirds hold the upper
    // quadrants. The lower ones are left unchecked, as part of them is cut off.
    const pp::Decoded d = pp::DecodeJpegData(jpeg.left(jpeg.size() * 2 / 3), {});
    ASSERT_EQ(d.image.size(), QSize(256, 256));
    EXPECT_TRUE(Near(d.image.pixel(32, 32), kRed, 12));  // decoded before the cut
    EXPECT_TRUE(Near(d.image.pixel(224, 32), kGreen, 12));
}

TEST(Jpeg, ReadsFromPath) {
    TestFiles files;
    const QString path = files.Write("orient6.jpg", [] {
        pm::JpegOptions o;
        o.orientation = 6;
        return pm::Jpeg(pm::Quadrants({64, 48}), o);
    }());
    // The swapped sides show that the orientation is read on the way through a file too. A missing
    // file has to throw rather than give an empty picture.
    EXPECT_EQ(pp::DecodeJpeg(path, {}).size, QSize(48, 64));
    EXPECT_THROW(pp::DecodeJpeg(path + ".missing", {}), platform::Error);
}

TEST(Jpeg, AFileReadInChunksDecodesAsTheSameBytesInMemory) {
    // Larger than one read of the file, with segments the decoder skips,
    // some of them across the boundary of a read.
    pm::JpegOptions o;
    o.quality = 98;
    o.orientation = 6;
    o.app2Bytes = 65000;
    QByteArray jpeg = pm::Jpeg(pm::PhotoLike({1200, 900}), o);
    // Guards the premise of the test: if the encoder made a smaller file, the comparison could
    // pass without the file being read in several chunks.
    ASSERT_GT(jpeg.size(), 600 * 1024);
    TestFiles files;
    // At 0.6 both sources run out in the middle of the picture data, and what they show for the
    // missing rows has to agree as well.
    for (double fraction : {1.0, 0.6}) {
        const QByteArray bytes = jpeg.left(qsizetype(jpeg.size() * fraction));
        const QString path = files.Write("big.jpg", bytes);
        const pp::Decoded fromFile = pp::DecodeJpeg(path, {QSize(300, 400)});
        const pp::Decoded fromMemory = pp::DecodeJpegData(bytes, {QSize(300, 400)});
        EXPECT_EQ(fromFile.size, QSize(900, 1200));
        EXPECT_EQ(fromFile.image.size(), QSize(300, 400));  // 4/8, reduced
        EXPECT_TRUE(fromFile.image == fromMemory.image) << "fraction " << fraction;
    }
}

TEST(Jpeg, BufferBoundIsEnforced) {
    const QByteArray jpeg = pm::Jpeg(pm::Quadrants({256, 256}));
    pp::DecodeRequest request;
    // Too large for the bound at full size: decoded at the largest scale
    // that fits, 7/8.
    request.maxBytes = 256 * 256 * 4 - 1;
    // Full size needs 256 x 256 x 4 = 262144 bytes, one more than the bound, while 224 x 224 x 4 =
    // 200704 fits. With no target set, the smaller image is the result of the bound alone.
    const pp::Decoded d = pp::DecodeJpegData(jpeg, request);
    EXPECT_EQ(d.image.size(), QSize(224, 224));
    EXPECT_EQ(d.size, QSize(256, 256));
    // Not even an eighth fits.
    request.maxBytes = 32 * 32 * 4 - 1;
    // An eighth takes 32 x 32 x 4 = 4096 bytes against a bound of 4095, and there is no smaller
    // scale to fall back to.
    EXPECT_THROW(pp::DecodeJpegData(jpeg, request), platform::Error);
}

TEST(Jpeg, TheCoefficientsOfAProgressivePictureCountInTheBound) {
    const QByteArray jpeg = pm::Jpeg(pm::Quadrants({256, 256}), {90, true});
    pp::DecodeRequest request;
    request.maxDisplay = QSize(32, 32);
    // Decodes first without the tight bound, so that the throw below can only come from the bound
    // and not from the file.
    ASSERT_EQ(pp::DecodeJpegData(jpeg, request).image.size(), QSize(32, 32));
    // The output would fit, the coefficients of the whole frame do not.
    request.maxBytes = qint64(256) * 256 * 2;
    // The output takes 32 x 32 x 4 = 4096 bytes of the 131072 allowed. The coefficients are 16
    // bits each and, with 4:2:0 chroma, one and a half to a pixel: 256 x 256 x 1.5 x 2 = 196608
    // bytes.
    EXPECT_THROW(pp::DecodeJpegData(jpeg, request), platform::Error);
    // The same picture as a baseline file passes under the same bound, as it is decoded row by row
    // without keeping the coefficients of the frame.
    EXPECT_NO_THROW(pp::DecodeJpegData(pm::Jpeg(pm::Quadrants({256, 256})), request));
}

// The kinds of JPEG a region is cut from: the chroma upsampling and the
// multi-scan path treat the edges of a crop each their own way, and so
// does the smoothing of blocks whose refinement scans are missing.
struct Kind {
    const char* name;
    pm::JpegOptions options;
    double kept = 1;  // the fraction of the file kept
};

const Kind kRegionKinds[] = {
    {"420", {}},
    {"422",
     [] {
         pm::JpegOptions o;
         o.chroma = 422;
         return o;
     }()},
    {"444",
     [] {
         pm::JpegOptions o;
         o.chroma = 444;
         return o;
     }()},
    {"progressive420", {90, true}},
    {"progressive420Truncated", {90, true}, 0.3},  // in the first AC scans
    {"adobeCmyk", {90, false, 0, true, false, true}},
};

// The parameter is the EXIF orientation.
class JpegRegion : public testing::TestWithParam<int> {};

TEST_P(JpegRegion, IsThePartOfTheWholeUprightPicture) {
    const int orientation = GetParam();
    // Odd sizes and offsets: the region's edges fall inside MCUs.
    for (const Kind& kind : kRegionKinds) {
        SCOPED_TRACE(kind.name);
        pm::JpegOptions o = kind.options;
        o.orientation = orientation;
        QByteArray jpeg = pm::Jpeg(pm::PhotoLike({301, 203}), o);
        // Cut before both decodes, so the region has to match the whole picture even where data is
        // missing. A `kept` of 1 leaves the file as it is.
        jpeg.truncate(qsizetype(jpeg.size() * kind.kept));
        const pp::Decoded whole = pp::DecodeJpegData(jpeg, {});
        // The last one reaches past the bottom-right corner.
        const QPoint nearCorner(whole.size.width() - 45, whole.size.height() - 33);
        for (const QRect region :
             {QRect(37, 21, 101, 77), QRect(0, 0, 17, 9), QRect(nearCorner, QSize(60, 60))}) {
            pp::DecodeRequest request;
            request.region = region;
            const pp::Decoded part = pp::DecodeJpegData(jpeg, request);
            EXPECT_EQ(part.size, whole.size);
            // The region is given in upright coordinates, and `part` reports it clipped to the
            // picture.
            ASSERT_EQ(part.part, region & QRect(QPoint(0, 0), whole.size));
            ASSERT_EQ(part.image.size(), part.part.size());
            // Equal to the last bit, not merely near: a region must not show by its edges that it
            // was cut out before decoding.
            EXPECT_TRUE(part.image == whole.image.copy(part.part))
                << "region at " << region.x() << "," << region.y();
        }
    }
}

// The end of Range is left out, so this runs the orientations 1 to 8, which are all that EXIF has.
INSTANTIATE_TEST_SUITE_P(Orientations, JpegRegion, testing::Range(1, 9));

TEST(JpegRegion, AtOwnSizeTheClientAreaIsDecodedAtFullResolutionWithinTheBound) {
    // The whole picture at full size would not fit the bound; the part the
    // client area shows does.
    pm::JpegOptions o;
    o.orientation = 8;
    const QByteArray jpeg = pm::Jpeg(pm::PhotoLike({1200, 1000}), o);
    pp::DecodeRequest request;
    request.maxBytes =
        qint64(3000) * 1000;  // the whole picture needs 4.8 MB, twice over to turn it
    // With no fit given the picture is shown at its own size from the top-left corner, so a client
    // area of 640 x 480 shows just that much of it. That part takes 640 x 480 x 4 bytes, about 1.2
    // MB, and twice that to turn it still fits.
    request.placement = pp::Placement{{640, 480}};
    const pp::Decoded d = pp::DecodeJpegData(jpeg, request);
    EXPECT_EQ(d.size, QSize(1000, 1200));
    EXPECT_EQ(d.part, QRect(0, 0, 640, 480));
    ASSERT_EQ(d.image.size(), QSize(640, 480));
    // The reference comes from a request without the tight bound, at full size.
    const pp::Decoded whole = pp::DecodeJpegData(jpeg, {});
    EXPECT_TRUE(d.image == whole.image.copy(d.part));
}

// `size` is the upright size, so a file with orientation 6 swaps its stored sides here too.
struct SizeOnlyCase {
    const char* name;
    QByteArray jpeg;
    QSize size;
};

void PrintTo(const SizeOnlyCase& c, std::ostream* os) { *os << c.name; }

class JpegSizeOnly : public testing::TestWithParam<SizeOnlyCase> {};

TEST_P(JpegSizeOnly, GivesTheUprightSizeWithoutPixels) {
    pp::DecodeRequest request;
    request.sizeOnly = true;
    const pp::Decoded d = pp::DecodeJpegData(GetParam().jpeg, request);
    // Null, not merely small: 16000 x 16000 pixels at four bytes each would take 1 GB.
    EXPECT_TRUE(d.image.isNull());
    EXPECT_EQ(d.size, GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JpegSizeOnly,
    testing::Values(SizeOnlyCase{"plain", pm::Jpeg(pm::Quadrants({64, 48})), {64, 48}},
                    SizeOnlyCase{"orientation6",
                                 [] {
                                     pm::JpegOptions o;
                                     o.orientation = 6;
                                     return pm::Jpeg(pm::Quadrants({64, 48}), o);
                                 }(),
                                 {48, 64}},
                    // Claims far more than its data holds: only the header is read.
                    SizeOnlyCase{"claims16000", pm::JpegClaiming(16000, 16000), {16000, 16000}}),
    [](const testing::TestParamInfo<SizeOnlyCase>& i) { return i.param.name; });

struct PlacementCase {
    const char* name;
    pp::Placement placement;
    QSize decoded;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class JpegPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(JpegPlacement, IsDecodedForTheRectangleThePictureIsDrawnIn) {
    // Static, so that the large picture is encoded once and shared by the cases of the table.
    static const QByteArray kJpeg = [] {
        pm::JpegOptions o;
        o.quality = 50;
        return pm::Jpeg(pm::Quadrants({3000, 2000}), o);
    }();
    pp::DecodeRequest request;
    request.placement = GetParam().placement;
    const pp::Decoded d = pp::DecodeJpegData(kJpeg, request);
    EXPECT_EQ(d.size, QSize(3000, 2000));
    // An empty `part` means that the image covers the whole picture, unlike at own size, where it
    // is the area shown.
    EXPECT_TRUE(d.part.isEmpty());
    // The small client gets 300 x 200, less than an eighth of the picture (375 x 250), so the
    // reduction has to go on below the smallest DCT scale.
    EXPECT_EQ(d.image.size(), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JpegPlacement,
    testing::Values(
        // Fitted into 1000 x 666 (covered at 3/8): decoded at 4/8 and reduced to
        // it, as the stretched one; larger than its own size on a screen of
        // twice the density: as it is.
        PlacementCase{"proportional", {{1000, 1000}, pp::Fit::ShrinkProportionally}, {1000, 666}},
        PlacementCase{"stretched", {{1000, 1000}, pp::Fit::Stretch}, {1000, 1000}},
        PlacementCase{
            "proportionalHiDpi", {{1920, 1080}, pp::Fit::ShrinkProportionally, 2}, {3000, 2000}},
        PlacementCase{"smallClient", {{300, 300}, pp::Fit::StretchProportionally}, {300, 200}}),
    [](const testing::TestParamInfo<PlacementCase>& i) { return i.param.name; });

// Pictures large enough to be decoded in bands (a megapixel and more),
// sizes not whole MCUs.
struct BandCase {
    const char* name;
    pm::JpegOptions options;
    bool banded;  // restart markers at the starts of MCU rows
};

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

// `interval` counts rows of MCUs, or single MCUs when `inMcus` is set; 0 writes no restart
// markers. Decoding can begin afresh after such a marker, because the DC predictions are reset
// there and the data starts on a whole byte. That is what lets a band start in the middle of a
// file.
pm::JpegOptions Restarts(int chroma, int interval, bool inMcus = false) {
    pm::JpegOptions o;
    o.quality = 75;
    o.chroma = chroma;
    o.restartInterval = interval;
    o.restartInMcus = inMcus;
    return o;
}

// Made on the first call and shared by the tests of the bands. It has 1,111,000 pixels, and
// neither side is a multiple of 16: 1100 / 16 is 68.75 and 1010 / 16 is 63.125.
const QImage& BandPicture() {
    static const QImage kPicture = pm::PhotoLike({1100, 1010});
    return kPicture;
}

class JpegBands : public testing::TestWithParam<BandCase> {};

TEST_P(JpegBands, GiveThePixelsOfOnePassAtEveryScale) {
    const QByteArray jpeg = pm::Jpeg(BandPicture(), GetParam().options);
    const QSize stored = BandPicture().size();
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        // The target is exactly the size of scale n/8, so the loop goes through each scale from an
        // eighth to the full size.
        const pp::DecodeRequest request{pp::DctScaledSize(stored, n)};
        int bands = 0, onePass = 0;
        // The last argument holds the number of threads allowed and where to report the bands
        // used; the report may be null.
        const pp::Decoded parallel = pp::DecodeJpegDataOnThreads(jpeg, request, {4, &bands});
        const pp::Decoded single = pp::DecodeJpegDataOnThreads(jpeg, request, {1, &onePass});
        EXPECT_EQ(onePass, 1);
        // Checked because equal pixels alone would also pass if the decoder had quietly worked in
        // one pass both times.
        EXPECT_EQ(bands, GetParam().banded ? 4 : 1);
        // Decoded at the vectorised scale, reduced to the target where that is larger.
        ASSERT_EQ(parallel.image.size(), pp::DctScaledSize(stored, n));
        // Bit for bit, so that a seam shows where two bands meet, as upsampled chroma can depend
        // on the rows next to it.
        EXPECT_TRUE(parallel.image == single.image);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, JpegBands,
    testing::Values(BandCase{"420EveryRow", Restarts(420, 1), true},
                    BandCase{"420EveryThreeRows", Restarts(420, 3), true},
                    BandCase{"422EveryRow", Restarts(422, 1), true},
                    BandCase{"444EveryTwoRows", Restarts(444, 2), true},
                    BandCase{"grayEveryRow",
                             [] {
                                 pm::JpegOptions o = Restarts(420, 1);
                                 o.grayscale = true;
                                 return o;
                             }(),
                             true},
                    // 1100 px are 69 MCUs of 16: two rows' worth, then half a row.
                    BandCase{"420EveryTwoRowsInMcus", Restarts(420, 138, true), true},
                    BandCase{"420EveryHalfRowInMcus", Restarts(420, 34, true), false},
                    BandCase{"420NoRestarts", Restarts(420, 0), false}),
    [](const testing::TestParamInfo<BandCase>& i) { return i.param.name; });

TEST(JpegBands, FromAFileAndTurnedUpright) {
    pm::JpegOptions o = Restarts(420, 1);
    o.orientation = 6;
    const QByteArray jpeg = pm::Jpeg(BandPicture(), o);
    TestFiles files;
    const QString path = files.Write("restarts.jpg", jpeg);
    int bands = 0;
    const pp::Decoded parallel = pp::DecodeJpegOnThreads(path, {}, {3, &bands});
    const pp::Decoded single = pp::DecodeJpegOnThreads(path, {}, {1, nullptr});
    // Three threads give three bands here, so the count follows the threads allowed. Turning the
    // picture upright has to leave no trace of the split either.
    EXPECT_EQ(bands, 3);
    EXPECT_EQ(parallel.size, QSize(1010, 1100));
    EXPECT_TRUE(parallel.image == single.image);
}

// `breakIt` is a plain function pointer, which a lambda converts to only if it captures nothing.
// It returns a damaged copy and leaves the shared JPEG whole for the next case.
struct BrokenBandCase {
    const char* name;
    QByteArray (*breakIt)(const QByteArray&);
};

void PrintTo(const BrokenBandCase& c, std::ostream* os) { *os << c.name; }

class JpegBrokenBands : public testing::TestWithParam<BrokenBandCase> {};

TEST_P(JpegBrokenBands, ShowAsOnePassShowsThem) {
    static const QByteArray kJpeg = pm::Jpeg(BandPicture(), Restarts(420, 1));
    const QByteArray broken = GetParam().breakIt(kJpeg);
    int bands = 0;
    const pp::Decoded parallel = pp::DecodeJpegDataOnThreads(broken, {}, {4, &bands});
    const pp::Decoded single = pp::DecodeJpegDataOnThreads(broken, {}, {1, nullptr});
    // Undamaged, this file is decoded in four bands, as the case "420EveryRow" above shows. A
    // count of one means that the damage sent the decoder back to a single pass, whose pixels the
    // result must equal.
    EXPECT_EQ(bands, 1);
    EXPECT_TRUE(parallel.image == single.image);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JpegBrokenBands,
    testing::Values(BrokenBandCase{"truncated",
                                   [](const QByteArray& j) { return j.left(j.size() * 3 / 5); }},
                    // Garbage in the third band's data, where no marker was.
                    BrokenBandCase{"corruptData",
                                   [](const QByteArray& j) {
                                       QByteArray b = j;
                                       // As many bytes go in as come out, so the markers behind
                                       // them keep their places, and 0x5a cannot begin a marker,
                                       // as 0xff does.
                                       b.replace(j.size() * 3 / 5, 64, QByteArray(64, 0x5a));
                                       return b;
                                   }},
                    // A restart marker turned into another one: out of order.
                    BrokenBandCase{"markerOutOfOrder",
                                   [](const QByteArray& j) {
                                       QByteArray b = j;
                                       // Restart markers count 0xd0 to 0xd7 in turn and start
                                       // again, so after 0xd2 a reader expects 0xd3 and finds
                                       // 0xd5.
                                       b[j.indexOf(QByteArray("\xff\xd3", 2)) + 1] = char(0xd5);
                                       return b;
                                   }}),
    [](const testing::TestParamInfo<BrokenBandCase>& i) { return i.param.name; });

TEST(JpegBands, ADeadlinePassedStopsThemAsItStopsOnePass) {
    const QByteArray jpeg = pm::Jpeg(BandPicture(), Restarts(420, 1));
    pp::DecodeRequest request;
    // A budget of 0 ms is used up at once, so the test needs neither a slow picture nor a wait.
    // The error has to reach the caller even where bands run on other threads.
    request.budgetMs = 0;
    EXPECT_THROW(pp::DecodeJpegDataOnThreads(jpeg, request, {4, nullptr}), platform::Error);
}

}  // namespace
