#include "platform/pictures/PicturePlacement.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* what;
    int w, h, cw, ch;
    bool stretch, proportional;
    QSize expected;
};

const Case kCases[] = {
    {"own size, neither flag", 400, 300, 1000, 700, false, false, {400, 300}},
    {"proportional only does not enlarge", 400, 300, 1000, 700, false, true, {400, 300}},
    {"stretch alone fills and distorts", 400, 300, 1000, 700, true, false, {1000, 700}},
    {"both: 750 > 700 so height 700, width 933", 400, 300, 1000, 700, true, true, {933, 700}},
    {"proportional shrinks a too wide picture", 2000, 1000, 1000, 700, false, true, {1000, 500}},
    {"proportional shrinks a too tall picture", 1000, 2000, 1000, 700, false, true, {350, 700}},
    {"tall picture narrower than the view: width from height",
     300,
     600,
     1000,
     700,
     true,
     true,
     {350, 700}},
    {"tall picture in a narrow view: width capped", 300, 600, 200, 700, true, true, {200, 400}},
    {"square pictures take the w <= h branch", 500, 500, 1000, 700, true, true, {700, 700}},
    {"square in a tall view", 500, 500, 400, 900, true, true, {400, 400}},
    {"too large in one direction only", 900, 800, 1000, 700, false, true, {787, 700}},
    {"neither flag keeps a huge picture whole", 5000, 4000, 1000, 700, false, false, {5000, 4000}},
    {"zero width with proportional falls back to filling",
     0,
     5000,
     1000,
     700,
     false,
     true,
     {1000, 700}},
    {"zero height stretched fills", 300, 0, 1000, 700, true, true, {1000, 700}},
    {"empty picture without flags stays empty", 0, 0, 1000, 700, false, false, {0, 0}},
    {"1 x 10000 sliver fitted", 1, 10000, 1000, 700, true, true, {0, 700}},
    {"view of no size", 400, 300, 0, 0, true, true, {0, 0}},
};

class PlacePictureTest : public ::testing::TestWithParam<Case> {};

TEST_P(PlacePictureTest, GivesTheTopLeftAnchoredSize) {
    const Case& c = GetParam();
    EXPECT_EQ(platform::PlacePicture(c.w, c.h, c.cw, c.ch, c.stretch, c.proportional), c.expected)
        << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, PlacePictureTest, ::testing::ValuesIn(kCases));

}  // namespace
