/*
 * Checks where a window's client area must go so that the window with its frame stands in the
 * middle of a work area. One table holds the cases, and a single parameterised test runs them.
 */
#include "platform/app/ScreenCentring.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* what;
    QRect area;
    QSize client;
    QMargins frame;
    QPoint expected;
};

// clang-format off
const Case kCases[] = {
    {"icewm's frame on its 1280 x 998 work area",       {0, 0, 1280, 998},    {422, 128}, {5, 24, 5, 5}, {429, 444}},
    {"no frame: the client area itself is centred",     {0, 0, 800, 800},     {200, 100}, {},            {300, 350}},
    {"a taskbar at the top moves the work area down",   {0, 30, 1280, 994},   {200, 100}, {},            {540, 477}},
    {"a second screen to the right",                    {1280, 0, 1024, 768}, {200, 100}, {2, 2, 2, 2},  {1692, 334}},
    {"an odd leftover rounds toward the top-left",      {0, 0, 101, 101},     {10, 10},   {},            {45, 45}},
    {"a frame wider than the area starts at its left",  {0, 0, 800, 600},     {900, 100}, {5, 24, 5, 5}, {5, 259}},
    {"a frame taller than the area starts at its top",  {0, 40, 800, 600},    {100, 700}, {5, 24, 5, 5}, {350, 64}},
};
// clang-format on

class CentredClientPositionTest : public ::testing::TestWithParam<Case> {};

TEST_P(CentredClientPositionTest, CentresTheFrameOnTheArea) {
    // First row, across: the frame is 5 + 422 + 5 = 432 wide, half of the remaining 848 is 424,
    // and the left border of 5 gives 429. A negative remainder counts as 0, so the frame starts at
    // the area's edge.
    const Case& c = GetParam();
    EXPECT_EQ(platform::CentredClientPosition(c.area, c.client, c.frame), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, CentredClientPositionTest, ::testing::ValuesIn(kCases));

}  // namespace
