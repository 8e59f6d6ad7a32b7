/*
 * Checks the arithmetic that decides how large a picture is shown and how much of it a decoder
 * must deliver. Two flags become a Fit, PlacePicture turns the fit into a rectangle, and Resolve
 * turns the same placement into a target size or a region. ResolveWithoutSize does this when the
 * picture's size is unknown, and Covers tells whether an earlier decode is enough for a new
 * target. The tests are tables of plain values and share no state.
 */
#include "platform/pictures/PicturePlacement.h"
#include "platform/pictures/Decoded.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* what;
    int w, h, cw, ch;
    bool stretch, proportional;
    QSize expected;
};

// Expected sizes are rounded down: 900 x 800 limited to height 700 gives 787.5, so 787, and the 1
// x 10000 sliver gives 0.07, so width 0. With both flags the side that would overflow decides: 300
// x 600 at height 700 would be 350 wide, so a 200 wide view gives 200 x 400. A zero side cannot
// give a ratio, and those rows expect the whole view when proportions are asked for.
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
    const QRect placed = platform::pictures::PlacePicture(
        {c.w, c.h}, {c.cw, c.ch}, platform::pictures::FitFor(c.stretch, c.proportional));
    EXPECT_EQ(placed.size(), c.expected) << c.what;
    EXPECT_EQ(placed.topLeft(), QPoint(0, 0)) << c.what;
}

// No name generator is given, so tests are numbered by row and a row inserted in the middle
// renumbers the later ones. The text in what identifies a failing row.
INSTANTIATE_TEST_SUITE_P(Cases, PlacePictureTest, ::testing::ValuesIn(kCases));

// The view's two flags and the fit they make, both ways.
TEST(Fit, TheTwoFlagsMakeOneFitAndComeBackFromIt) {
    using platform::pictures::Fit;
    // All four flag combinations are listed, so the loop proves that converting to a Fit and back
    // loses nothing.
    const struct {
        bool stretch, proportional;
        Fit fit;
    } cases[] = {
        {false, false, Fit::OwnSize},
        {false, true, Fit::ShrinkProportionally},
        {true, false, Fit::Stretch},
        {true, true, Fit::StretchProportionally},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::pictures::FitFor(c.stretch, c.proportional), c.fit);
        EXPECT_EQ(platform::pictures::Stretches(c.fit), c.stretch);
        EXPECT_EQ(platform::pictures::KeepsProportions(c.fit), c.proportional);
    }
}

}  // namespace

// What a decoder is asked for once it knows the picture's size: the
// placement turned into a target size or, at own size, a region.
namespace request_cases {

using platform::pictures::DecodeRequest;
using platform::pictures::DecodeTarget;
using platform::pictures::Placement;

// Sets only the placement; maxDisplay and region keep their defaults, so the results below come
// from the placement alone.
DecodeRequest Placed(QSize client, bool stretch, bool proportional, qreal ratio = 1) {
    DecodeRequest r;
    r.placement = Placement{client, platform::pictures::FitFor(stretch, proportional), ratio};
    return r;
}

// At most one of the two expected fields is set in a row. Both empty means the whole picture at
// full resolution.
struct ResolveCase {
    const char* what;
    DecodeRequest request;
    QSize own;
    QSize maxDisplay;  // expected
    QRect region;      // expected
};

TEST(Resolve, ThePlacementBecomesATargetOrARegion) {
    // 3000 x 2000 at width 1920 would be 1280 high, over 1080, so the height decides and the width
    // is 1080 * 3000 / 2000 = 1620. The 2x row reaches the same numbers from 960 x 540. An empty
    // client expects 1 x 1 because an empty target would mean no limit, hence a full decode.
    const ResolveCase cases[] = {
        {"fitted: the fitted rectangle",
         Placed({1920, 1080}, true, true),
         {3000, 2000},
         {1620, 1080},
         {}},
        {"stretched: the client",
         Placed({1920, 1080}, true, false),
         {3000, 2000},
         {1920, 1080},
         {}},
        {"fitted on a 2x screen: device pixels",
         Placed({960, 540}, true, true, 2),
         {3000, 2000},
         {1620, 1080},
         {}},
        {"own size: the top-left part inside the client",
         Placed({1920, 1080}, false, false),
         {6000, 4000},
         {},
         {0, 0, 1920, 1080}},
        {"own size, wider only",
         Placed({1920, 1080}, false, false),
         {3000, 800},
         {},
         {0, 0, 1920, 800}},
        {"own size, all of it shows: the whole picture",
         Placed({1920, 1080}, false, false),
         {800, 600},
         {},
         {}},
        {"proportional alone, small enough: own size",
         Placed({1920, 1080}, false, true),
         {800, 600},
         {},
         {}},
        {"an empty client still asks for a pixel",
         Placed({0, 0}, true, true),
         {800, 600},
         {1, 1},
         {}},
    };
    for (const ResolveCase& c : cases) {
        const DecodeTarget r = platform::pictures::Resolve(c.request, c.own);
        // Any empty size counts as no limit, so 0 x 0 and the invalid default QSize are made equal
        // before comparing. The region is compared as it is.
        EXPECT_EQ(r.maxDisplay.isEmpty() ? QSize() : r.maxDisplay, c.maxDisplay) << c.what;
        EXPECT_EQ(r.region, c.region) << c.what;
    }
    DecodeRequest plain;
    plain.maxDisplay = {640, 480};
    EXPECT_EQ(platform::pictures::Resolve(plain, {3000, 2000}).maxDisplay, QSize(640, 480))
        << "without a placement the request stays as it is";
}

// Neither the fitted rectangle nor the visible region can be worked out without the picture's
// size, so the client in device pixels becomes the bound: 960 x 540 at ratio 2 gives 1920 x 1080,
// even at own size.
TEST(Resolve, WithoutTheSizeTheClientAreaBoundsThePicture) {
    EXPECT_EQ(
        platform::pictures::ResolveWithoutSize(Placed({960, 540}, false, false, 2)).maxDisplay,
        QSize(1920, 1080));
    const DecodeTarget r = platform::pictures::ResolveWithoutSize(Placed({960, 540}, true, true));
    EXPECT_EQ(r.maxDisplay, QSize(960, 540));
    EXPECT_TRUE(r.region.isEmpty());
    DecodeRequest plain;
    plain.region = {0, 0, 64, 48};
    EXPECT_EQ(platform::pictures::ResolveWithoutSize(plain).region, QRect(0, 0, 64, 48))
        << "without a placement the request stays as it is";
}

// Goes through Resolve without a placement, against one fixed picture size, so the targets
// compared below all belong to the same 3000 x 2000 picture. An empty size asks for full
// resolution, an empty region for the whole picture.
DecodeTarget Target(QSize size, QRect region = {}) {
    DecodeRequest r;
    r.maxDisplay = size;
    r.region = region;
    return platform::pictures::Resolve(r, {3000, 2000});
}

TEST(Covers, ThePartAndTheResolutionMustBothSuffice) {
    // The order of the arguments matters: swapping the 1620 x 1080 and 800 x 600 targets turns
    // true into false. A region fails against a whole picture even when the wanted size is small,
    // since the missing part cannot be made up by resolution.
    const struct {
        const char* what;
        DecodeTarget decodedFor, wanted;
        bool covers;
    } cases[] = {
        {"same target", Target({1620, 1080}), Target({1620, 1080}), true},
        {"smaller target", Target({1620, 1080}), Target({800, 600}), true},
        {"larger target", Target({800, 600}), Target({1620, 1080}), false},
        {"full resolution covers any target", Target({}), Target({1620, 1080}), true},
        {"a target does not cover full resolution", Target({1620, 1080}), Target({}), false},
        {"a region inside", Target({}, {0, 0, 1920, 1080}), Target({}, {0, 0, 1280, 720}), true},
        {"a region past it", Target({}, {0, 0, 1280, 720}), Target({}, {0, 0, 1920, 1080}), false},
        {"a region does not cover the whole", Target({}, {0, 0, 1920, 1080}), Target({800, 600}),
         false},
        {"the whole covers a region", Target({}), Target({}, {0, 0, 1920, 1080}), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::pictures::Covers(c.decodedFor, c.wanted), c.covers) << c.what;
}

}  // namespace request_cases
