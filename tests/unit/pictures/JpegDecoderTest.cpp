#include "platform/pictures/decoders/JpegDecoder.h"
#include "PictureMaker.h"
#include "TestFiles.h"
#include "platform/core/Error.h"

#include <gtest/gtest.h>

namespace pp = platform::pictures;
namespace pm = picturemaker;

namespace {

constexpr QRgb kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kWhite = 0xffffffff;

struct ScaleCase {
    QSize target;
    QSize decoded;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << "target " << c.target; }

class JpegScale : public testing::TestWithParam<ScaleCase> {};

TEST_P(JpegScale, DecodesAtCoveringScaleAndKeepsWholeSize) {
    const QByteArray jpeg = pm::Jpeg(pm::Quadrants({640, 480}));
    const pp::Decoded d = pp::DecodeJpegData(jpeg, {GetParam().target});
    EXPECT_EQ(d.size, QSize(640, 480));
    EXPECT_EQ(d.image.size(), GetParam().decoded);
    EXPECT_EQ(d.image.format(), QImage::Format_RGB32);
    const QImage& i = d.image;
    EXPECT_TRUE(Near(i.pixel(i.width() / 4, i.height() / 4), kRed, 12));
    EXPECT_TRUE(Near(i.pixel(3 * i.width() / 4, i.height() / 4), kGreen, 12));
    EXPECT_TRUE(Near(i.pixel(i.width() / 4, 3 * i.height() / 4), kBlue, 12));
    EXPECT_TRUE(Near(i.pixel(3 * i.width() / 4, 3 * i.height() / 4), kWhite, 12));
}

INSTANTIATE_TEST_SUITE_P(
    Table, JpegScale,
    testing::Values(ScaleCase{QSize(), {640, 480}}, ScaleCase{{1920, 1080}, {640, 480}},
                    ScaleCase{{80, 60}, {80, 60}}, ScaleCase{{240, 100}, {240, 180}},
                    ScaleCase{{320, 240}, {320, 240}}, ScaleCase{{321, 240}, {400, 300}}));

struct OrientationCase {
    int orientation;
    QSize upright;
    QPoint red;  // where the stored top-left (red) quadrant shows upright
};

void PrintTo(const OrientationCase& c, std::ostream* os) { *os << "orientation " << c.orientation; }

class JpegOrientation : public testing::TestWithParam<OrientationCase> {};

TEST_P(JpegOrientation, ShowsUpright) {
    const OrientationCase& c = GetParam();
    for (bool bigEndian : {true, false}) {
        pm::JpegOptions o;
        o.orientation = c.orientation;
        o.bigEndianExif = bigEndian;
        const QByteArray jpeg = pm::Jpeg(pm::Quadrants({64, 48}), o);
        const pp::Decoded d = pp::DecodeJpegData(jpeg, {});
        EXPECT_EQ(d.size, c.upright);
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
    const QRgb white = d.image.pixel(56, 40);
    EXPECT_TRUE(Near(white, kWhite, 12)) << std::hex << white;
    if (!GetParam().options.grayscale) {
        EXPECT_TRUE(Near(d.image.pixel(8, 40), kBlue, 16));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, JpegColour,
    testing::Values(ColourCase{"baseline", {}},
                    ColourCase{"progressive", {90, true, 0, true, false, false}},
                    ColourCase{"grayscale", {90, false, 0, true, true, false}},
                    ColourCase{"adobeCmyk", {90, false, 0, true, false, true}}),
    [](const testing::TestParamInfo<ColourCase>& i) { return i.param.name; });

TEST(Jpeg, TruncatedFileShowsWhatDecoded) {
    const QByteArray jpeg = pm::Jpeg(pm::Quadrants({256, 256}));
    const pp::Decoded d = pp::DecodeJpegData(jpeg.left(jpeg.size() * 2 / 3), {});
    ASSERT_EQ(d.image.size(), QSize(256, 256));
    EXPECT_TRUE(Near(d.image.pixel(32, 32), kRed, 12));  // decoded before the cut
    EXPECT_TRUE(Near(d.image.pixel(224, 32), kGreen, 12));
}

TEST(Jpeg, ReadsFromPath) {
    TestFiles files;
    const QString path = files.write("orient6.jpg", [] {
        pm::JpegOptions o;
        o.orientation = 6;
        return pm::Jpeg(pm::Quadrants({64, 48}), o);
    }());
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
    ASSERT_GT(jpeg.size(), 600 * 1024);
    TestFiles files;
    for (double fraction : {1.0, 0.6}) {
        const QByteArray bytes = jpeg.left(qsizetype(jpeg.size() * fraction));
        const QString path = files.write("big.jpg", bytes);
        const pp::Decoded fromFile = pp::DecodeJpeg(path, {QSize(600, 800)});
        const pp::Decoded fromMemory = pp::DecodeJpegData(bytes, {QSize(600, 800)});
        EXPECT_EQ(fromFile.size, QSize(900, 1200));
        EXPECT_EQ(fromFile.image.size(), QSize(675, 900));
        EXPECT_TRUE(fromFile.image == fromMemory.image) << "fraction " << fraction;
    }
}

TEST(Jpeg, BufferBoundIsEnforced) {
    const QByteArray jpeg = pm::Jpeg(pm::Quadrants({256, 256}));
    pp::DecodeRequest request;
    // Too large for the bound at full size: decoded at the largest scale
    // that fits, 7/8.
    request.maxBytes = 256 * 256 * 4 - 1;
    const pp::Decoded d = pp::DecodeJpegData(jpeg, request);
    EXPECT_EQ(d.image.size(), QSize(224, 224));
    EXPECT_EQ(d.size, QSize(256, 256));
    // Not even an eighth fits.
    request.maxBytes = 32 * 32 * 4 - 1;
    EXPECT_THROW(pp::DecodeJpegData(jpeg, request), platform::Error);
}

TEST(Jpeg, TheCoefficientsOfAProgressivePictureCountInTheBound) {
    const QByteArray jpeg = pm::Jpeg(pm::Quadrants({256, 256}), {90, true});
    pp::DecodeRequest request;
    request.maxDisplay = QSize(32, 32);
    ASSERT_EQ(pp::DecodeJpegData(jpeg, request).image.size(), QSize(32, 32));
    // The output would fit, the coefficients of the whole frame do not.
    request.maxBytes = qint64(256) * 256 * 2;
    EXPECT_THROW(pp::DecodeJpegData(jpeg, request), platform::Error);
    EXPECT_NO_THROW(pp::DecodeJpegData(pm::Jpeg(pm::Quadrants({256, 256})), request));
}

}  // namespace
