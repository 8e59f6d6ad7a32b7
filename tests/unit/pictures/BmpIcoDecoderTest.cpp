/*
 * Makes BMP and ICO files in memory, decodes them and checks the size, the pixel format and a few
 * telling pixels of what comes back. BMP keeps its colours exactly, so they are compared without a
 * tolerance. The ICO test runs once for each way of storing the entries.
 */
#include "PictureMaker.h"
#include "platform/core/Error.h"
#include "platform/pictures/decoders/BmpDecoder.h"
#include "platform/pictures/decoders/IcoDecoder.h"

#include <gtest/gtest.h>

namespace pp = platform::pictures;
namespace pm = picturemaker;

namespace {

TEST(Bmp, DecodesPixelsExactly) {
    const pp::Decoded d = pp::DecodeBmpData(pm::Bmp(pm::Quadrants({41, 30})), {});
    EXPECT_EQ(d.size, QSize(41, 30));
    EXPECT_EQ(d.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(d.image.pixel(0, 0), 0xffff0000u);
    EXPECT_EQ(d.image.pixel(40, 29), 0xffffffffu);
}

TEST(Bmp, AboveQtsOwnLimitButBelowOursShows) {
    // 6000 x 6000 x 4 bytes is 137 MB: over Qt's default 128 MB limit.
    const pp::Decoded d = pp::DecodeBmpData(pm::Bmp(QImage(6000, 6000, QImage::Format_RGB32)), {});
    EXPECT_EQ(d.size, QSize(6000, 6000));
}

struct IcoCase {
    const char* name;
    bool pngEntries;
};

void PrintTo(const IcoCase& c, std::ostream* os) { *os << c.name; }

class Ico : public testing::TestWithParam<IcoCase> {};

TEST_P(Ico, ShowsTheLargestEntry) {
    QImage small(16, 16, QImage::Format_ARGB32);
    small.fill(0xff0000ff);
    QImage large(48, 48, QImage::Format_ARGB32);
    // Transparent but for one red pixel, so that this entry cannot be taken for the opaque blue or
    // green one, and a lost alpha channel shows.
    large.fill(0x00000000);
    large.setPixel(1, 1, 0xffff0000);
    QImage middle(32, 32, QImage::Format_ARGB32);
    middle.fill(0xff00ff00);
    // The largest entry stands in the middle, so that neither the first nor the last one taken
    // blindly would pass.
    const QByteArray ico = pm::Ico({small, large, middle}, GetParam().pngEntries);
    const pp::Decoded d = pp::DecodeIcoData(ico, {});
    EXPECT_EQ(d.size, QSize(48, 48));
    EXPECT_EQ(d.image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(d.image.pixel(1, 1), 0xffff0000u);
    EXPECT_EQ(qAlpha(d.image.pixel(20, 20)), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Ico, testing::Values(IcoCase{"dib", false}, IcoCase{"png", true}),
                         [](const testing::TestParamInfo<IcoCase>& i) { return i.param.name; });

}  // namespace
