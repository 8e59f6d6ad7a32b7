/*
 * Checks how large a picture is decoded or drawn for a given target, and how rows of pixels are
 * averaged down to a smaller image. The size checks run from tables, each row holding the inputs
 * and the expected result, passed to the sizing functions with no picture involved. The averaging
 * checks feed a reducer row by row from the top, take the image once the last row is in, and
 * compare single pixels with averages worked out by hand.
 */
#include "platform/pictures/Scale.h"
#include "platform/pictures/BoxReducer.h"

#include "TestFiles.h"
#include <gtest/gtest.h>

namespace pp = platform::pictures;

namespace {

// The scale n counts eighths of the stored size: 6000 x 4000 at n = 3 is 2250 x 1500.
struct DctCase {
    QSize stored, target;
    int n;
};

// GoogleTest finds this through the argument's namespace and names a failing table row with it, so
// it must stay beside its type.
void PrintTo(const DctCase& c, std::ostream* os) { *os << c.stored << " to " << c.target; }

class DctScale : public testing::TestWithParam<DctCase> {};

TEST(DctScale, TheScalesWithoutAVectorisedInverseDctDecodeAtTheNextOneUp) {
    for (const auto& [n, fast] :
         {std::pair{1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {6, 8}, {7, 8}, {8, 8}})
        EXPECT_EQ(pp::FastDctScale(n), fast) << n;
}

TEST_P(DctScale, ChoosesSmallestCoveringScale) {
    const DctCase& c = GetParam();
    EXPECT_EQ(pp::ChooseDctScale(c.stored, c.target), c.n);
}

// Both sides must cover the target. For 6000 x 4000 onto 1920 x 1080, n = 2 gives only 1500 x
// 1000, so 3 is the least that does. A target of QSize() (-1 x -1) or 0 x 0 counts as none.
INSTANTIATE_TEST_SUITE_P(
    Table, DctScale,
    testing::Values(
        DctCase{{6000, 4000}, {1920, 1080}, 3},   // 2250 x 1500 covers the screen
        DctCase{{6000, 4000}, {1620, 1080}, 3},   // the proportional fit needs the same
        DctCase{{4000, 6000}, {1080, 1920}, 3},   // portrait, target transposed by the caller
        DctCase{{6000, 4000}, {750, 500}, 1},     // exactly an eighth
        DctCase{{6001, 4001}, {751, 501}, 1},     // libjpeg rounds up: 751 x 501
        DctCase{{6000, 4000}, {751, 500}, 2},     // one pixel more than an eighth
        DctCase{{3840, 2160}, {1920, 1080}, 4},   // exactly half
        DctCase{{1920, 1080}, {1920, 1080}, 8},   // same size: full scale
        DctCase{{800, 600}, {1920, 1080}, 8},     // smaller than the screen
        DctCase{{16000, 1000}, {1920, 1080}, 8},  // its height is below the screen's
        DctCase{{6000, 4000}, QSize(), 8},        // no target: full size
        DctCase{{6000, 4000}, {0, 0}, 8}));

TEST(DctScaledSize, RoundsUpAsLibjpegDoes) {
    EXPECT_EQ(pp::DctScaledSize({6000, 4000}, 3), QSize(2250, 1500));
    EXPECT_EQ(pp::DctScaledSize({6001, 4001}, 1), QSize(751, 501));
    EXPECT_EQ(pp::DctScaledSize({1, 1}, 1), QSize(1, 1));
}

// k is the side of the square block of source pixels averaged into one; reduced is the size that
// results.
struct BoxCase {
    QSize size, target;
    int k;
    QSize reduced;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.size << " to " << c.target; }

class BoxFactor : public testing::TestWithParam<BoxCase> {};

TEST_P(BoxFactor, ChoosesLargestCoveringFactor) {
    const BoxCase& c = GetParam();
    EXPECT_EQ(pp::ChooseBoxFactor(c.size, c.target), c.k);
    EXPECT_EQ(pp::BoxReducedSize(c.size, c.k), c.reduced);
}

// The factor is chosen by whole blocks, while the reduced size counts partial ones too. 3839
// halved rounds up to 1920, yet it holds just 1919 whole pairs, so k stays 1; 5 x 5 at k = 2 has
// two whole blocks a side, enough for the target, and comes out 3 x 3.
INSTANTIATE_TEST_SUITE_P(Table, BoxFactor,
                         testing::Values(BoxCase{{6000, 4000}, {1920, 1080}, 3, {2000, 1334}},
                                         BoxCase{{3840, 2160}, {1920, 1080}, 2, {1920, 1080}},
                                         BoxCase{{3839, 2160}, {1920, 1080}, 1, {3839, 2160}},
                                         BoxCase{{1000, 1000}, {1920, 1080}, 1, {1000, 1000}},
                                         BoxCase{{5, 5}, {2, 2}, 2, {3, 3}},
                                         BoxCase{{6000, 4000}, QSize(), 1, {6000, 4000}}));

struct RenderCase {
    QSize frame, target;
    qint64 maxPixels;
    QSize render;
};

void PrintTo(const RenderCase& c, std::ostream* os) {
    *os << c.frame << " to " << c.target << " within " << c.maxPixels;
}

class MetafileRender : public testing::TestWithParam<RenderCase> {};

TEST_P(MetafileRender, CoversTargetWithinBound) {
    const RenderCase& c = GetParam();
    const QSize r = pp::MetafileRenderSize(c.frame, c.target, c.maxPixels);
    EXPECT_EQ(r, c.render);
    EXPECT_LE(qint64(r.width()) * r.height(), c.maxPixels);
}

// The larger of the two ratios sets the scale: 400 x 300 onto 1920 x 1080 takes 4.8, not 3.6,
// hence 1920 x 1440. The pixel bound comes before covering, and no side falls below 1: 1000 x 10
// within 50 pixels becomes 50 x 1.
INSTANTIATE_TEST_SUITE_P(
    Table, MetafileRender,
    testing::Values(RenderCase{{400, 300}, QSize(), 1 << 24, {400, 300}},
                    RenderCase{{400, 300}, {1920, 1080}, 1 << 24, {1920, 1440}},
                    RenderCase{{4000, 1000}, {1920, 1080}, 1 << 24, {4320, 1080}},
                    RenderCase{{400, 300}, {800, 600}, 1 << 24, {800, 600}},
                    RenderCase{{400, 400}, QSize(), 10000, {100, 100}},
                    RenderCase{{1000, 10}, QSize(), 50, {50, 1}}));

TEST(BoxReducer, AveragesBlocksAndPartialEdges) {
    // 3 x 3 source, k = 2: output 2 x 2; the edge blocks average fewer pixels.
    const uchar v[3][3] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    pp::BoxReducer reducer(3, 3, 2, false);
    for (int y = 0; y < 3; ++y) {
        uchar row[12];
        for (qsizetype x = 0; x < 3; ++x) {
            row[4 * x] = v[y][x];  // red
            // Green runs opposite to red, so swapped channels would show: the first block averages
            // 255 - 30 = 225.
            row[4 * x + 1] = uchar(255 - v[y][x]);
            row[4 * x + 2] = 0;
            row[4 * x + 3] = 0;  // ignored without alpha
        }
        reducer.AddRow(row);
    }
    const QImage out = reducer.Take();
    ASSERT_EQ(out.size(), QSize(2, 2));
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    EXPECT_EQ(qRed(out.pixel(0, 0)), 30);  // (10+20+40+50)/4
    EXPECT_EQ(qRed(out.pixel(1, 0)), 45);  // (30+60)/2
    EXPECT_EQ(qRed(out.pixel(0, 1)), 75);  // (70+80)/2
    EXPECT_EQ(qRed(out.pixel(1, 1)), 90);
    EXPECT_EQ(qGreen(out.pixel(0, 0)), 225);
    EXPECT_EQ(qAlpha(out.pixel(1, 1)), 255);
}

TEST(BoxReducer, PremultipliesBeforeAveraging) {
    // One opaque red pixel beside a transparent green one.
    const uchar row[8] = {255, 0, 0, 255, 0, 255, 0, 0};
    // The single row leaves the 2 x 2 block half filled, so the sums are divided by 2 and not by
    // 4: 255 / 2 rounds to 128.
    pp::BoxReducer reducer(2, 1, 2, true);
    reducer.AddRow(row);
    const QImage out = reducer.Take();
    ASSERT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
    const QRgb p = reinterpret_cast<const QRgb*>(out.constScanLine(0))[0];
    EXPECT_EQ(qAlpha(p), 128);
    EXPECT_EQ(qRed(p), 128);
    EXPECT_EQ(qGreen(p), 0);  // the transparent pixel's colour does not bleed
}

}  // namespace
