/*
 * Encodes small generated pictures as PNG in memory, decodes them with DecodePngData and checks
 * the result at a few chosen pixels. A table of cases covers the kinds of PNG and the pixel format
 * each must give. The other tests vary the request (target size, byte bound, placement, size only)
 * or cut the file short. Throughout, Decoded::size is the size of the picture in the file, while
 * the image may be reduced or only a part.
 */
#include "platform/pictures/decoders/PngDecoder.h"
#include "PictureMaker.h"
#include "platform/core/Error.h"

#include <gtest/gtest.h>

namespace pp = platform::pictures;
namespace pm = picturemaker;

namespace {

// The name becomes the suffix of the generated test's name, so it must be unique in the table and
// hold only letters, digits and underscores.
struct PngCase {
    const char* name;
    pm::PngOptions options;
    QImage::Format format;
    QRgb topLeft;  // as QImage::pixel() reports it (unpremultiplied)
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would print the case as
// raw bytes.
void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }

class PngKinds : public testing::TestWithParam<PngCase> {};

TEST_P(PngKinds, DecodesEveryKind) {
    QImage source = pm::Quadrants({40, 30});
    // The paletteWithTrns case leaves the source opaque, so the transparent corner it expects
    // comes from the encoder's options.
    if (GetParam().options.alpha) {
        source = source.convertToFormat(QImage::Format_ARGB32);
        source.setPixel(0, 0, 0x80ff0000);
    }
    const pp::Decoded d = pp::DecodePngData(pm::Png(source, GetParam().options), {});
    EXPECT_EQ(d.size, QSize(40, 30));
    ASSERT_EQ(d.image.size(), QSize(40, 30));
    EXPECT_EQ(d.image.format(), GetParam().format);
    const QRgb tl = d.image.pixel(0, 0);
    EXPECT_EQ(qAlpha(tl), qAlpha(GetParam().topLeft));
    // Premultiplied storage can round the colour of a translucent pixel and loses it at alpha 0,
    // so the colour is compared only when the pixel is opaque.
    if (qAlpha(tl) == 255) {
        EXPECT_EQ(tl, GetParam().topLeft);
    }
    EXPECT_EQ(d.image.pixel(30, 5), 0xff00ff00u);
    EXPECT_EQ(d.image.pixel(5, 25), 0xff0000ffu);
    EXPECT_EQ(d.image.pixel(39, 29), 0xffffffffu);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PngKinds,
    testing::Values(PngCase{"rgb8", {}, QImage::Format_RGB32, 0xffff0000},
                    PngCase{"rgb16", {false, 16}, QImage::Format_RGB32, 0xffff0000},
                    PngCase{"interlaced", {true}, QImage::Format_RGB32, 0xffff0000},
                    PngCase{
                        "rgba", {false, 8, true}, QImage::Format_ARGB32_Premultiplied, 0x80ff0000},
                    PngCase{"paletteWithTrns",
                            {false, 8, false, true},
                            QImage::Format_ARGB32_Premultiplied,
                            0x00000000}),
    [](const testing::TestParamInfo<PngCase>& i) { return i.param.name; });

TEST(Png, LargePictureIsReducedWhileDecoding) {
    const QByteArray png = pm::Png(pm::Quadrants({300, 200}));
    const pp::Decoded d = pp::DecodePngData(png, {QSize(100, 50)});
    EXPECT_EQ(d.size, QSize(300, 200));
    // 200 / 3 is rounded up to 67 rows; a factor of 4 would give 75 columns, fewer than the 100
    // asked for.
    ASSERT_EQ(d.image.size(), QSize(100, 67));  // a factor of 3 still covers 100 x 50
    EXPECT_EQ(d.image.pixel(10, 10), 0xffff0000u);
    EXPECT_EQ(d.image.pixel(90, 60), 0xffffffffu);
}

TEST(Png, TruncatedFileShowsTheRowsItHas) {
    const QByteArray png = pm::Png(pm::PhotoLike({200, 200}), {false, 8, false, false, 0});
    // The cut falls between the two rows sampled below, 10 and 190. The decode must return a
    // picture of full size rather than throw.
    const pp::Decoded d = pp::DecodePngData(png.left(png.size() / 2), {});
    ASSERT_EQ(d.image.size(), QSize(200, 200));
    EXPECT_NE(d.image.pixel(100, 10), 0xff000000u);   // decoded
    EXPECT_EQ(d.image.pixel(100, 190), 0xff000000u);  // never arrived: black
}

TEST(Png, BufferBoundIsEnforced) {
    const QByteArray png = pm::Png(pm::Quadrants({64, 64}));
    pp::DecodeRequest request;
    // Too large for the bound at full size: reduced by 2, it fits.
    request.maxBytes = 64 * 64 * 4 - 1;
    // At 4 bytes a pixel the full picture takes 16384 bytes, one more than the bound, and 32 x 32
    // takes 4096. No target size is set, so the bound alone causes the reduction.
    const pp::Decoded d = pp::DecodePngData(png, request);
    EXPECT_EQ(d.image.size(), QSize(32, 32));
    EXPECT_EQ(d.size, QSize(64, 64));
    // An interlaced picture cannot be reduced while it is read.
    EXPECT_THROW(pp::DecodePngData(pm::Png(pm::Quadrants({64, 64}), {true}), request),
                 platform::Error);
}

TEST(Png, AnInterlacedPictureMuchLargerThanTheTargetIsKeptReduced) {
    for (const bool alpha : {false, true}) {
        pm::PngOptions options;
        options.interlaced = true;
        options.alpha = alpha;
        const QByteArray png = pm::Png(pm::Quadrants({1600, 1200}), options);
        const pp::Decoded d = pp::DecodePngData(png, {QSize(400, 300)});
        EXPECT_EQ(d.size, QSize(1600, 1200));
        ASSERT_EQ(d.image.size(), QSize(400, 300)) << alpha;
        // The four points are the centres of the 200 x 150 quadrants, far from the edges where
        // averaging would mix colours.
        EXPECT_EQ(d.image.pixel(100, 75), 0xffff0000u) << alpha;
        EXPECT_EQ(d.image.pixel(300, 75), 0xff00ff00u) << alpha;
        EXPECT_EQ(d.image.pixel(100, 225), 0xff0000ffu) << alpha;
        EXPECT_EQ(d.image.pixel(300, 225), 0xffffffffu) << alpha;
    }
}

}  // namespace

namespace {

// Through libpng (16-bit, interlaced): the region that shows at own size,
// except for an interlaced picture, whose rows only complete in its last
// pass: that one comes whole.
TEST(Png, TheLibpngPathDecodesTheRegionThatShows) {
    pp::DecodeRequest request;
    request.placement = pp::Placement{QSize(50, 40), pp::Fit::OwnSize, 1};
    const QByteArray deep = pm::Png(pm::PhotoLike({120, 90}), {false, 16});
    const pp::Decoded part = pp::DecodePngData(deep, request);
    EXPECT_EQ(part.size, QSize(120, 90));
    EXPECT_EQ(part.part, QRect(0, 0, 50, 40));
    // The part must match the same cut of a full decode in every pixel.
    EXPECT_TRUE(part.image == pp::DecodePngData(deep, {}).image.copy(0, 0, 50, 40));
    const pp::Decoded interlaced =
        pp::DecodePngData(pm::Png(pm::PhotoLike({120, 90}), {true}), request);
    // An empty part means that the image holds the whole picture.
    EXPECT_TRUE(interlaced.part.isEmpty());
    EXPECT_EQ(interlaced.image.size(), QSize(120, 90));
    // The placement is still set, but a size-only request gives no image and still reports the
    // full size.
    request.sizeOnly = true;
    const pp::Decoded probe = pp::DecodePngData(deep, request);
    EXPECT_TRUE(probe.IsNull());
    EXPECT_EQ(probe.size, QSize(120, 90));
}

}  // namespace
