// The JPEG decode in bands, with its rows reduced as they come, when memory
// runs out: on a band's thread (where the rows two bands share are kept) or
// on the thread that asked for the picture. Each decode runs in a child
// process, so that one that ends the program shows as a crash of the child.

#include "ChildPeak.h"
#include "FailingAllocations.h"
#include "PictureMaker.h"
#include "platform/core/Error.h"
#include "platform/pictures/decoders/JpegDecoder.h"

#include <gtest/gtest.h>

#include <new>

namespace pp = platform::pictures;
namespace pm = picturemaker;
namespace fa = failing_allocations;

namespace {

enum ChildCode { kShownAsWithout = 0, kFailed = 1, kWrong = 2 };

constexpr int kBands = 4;

// A picture decoded in bands (restart markers at every MCU row), reduced
// from its 4/8 scale: band edges fall inside rows of the result.
const QByteArray& BandedJpeg() {
    static const QByteArray kJpeg = [] {
        pm::JpegOptions o;
        o.quality = 75;
        o.restartInterval = 1;
        return pm::Jpeg(pm::PhotoLike({1100, 1010}), o);
    }();
    return kJpeg;
}

const pp::DecodeRequest kReduced{QSize(300, 275)};

pp::Decoded DecodeInBands(int* bands) {
    return pp::DecodeJpegDataOnThreads(BandedJpeg(), kReduced, {kBands, bands});
}

// The allocations the decode makes where `threads` says.
long AllocationsOfOneDecode(fa::Threads threads) {
    fa::Arm(threads, 0);  // counts, fails none
    int bands = 0;
    const pp::Decoded d = DecodeInBands(&bands);
    const long n = fa::Disarm();
    EXPECT_EQ(bands, kBands);
    EXPECT_FALSE(d.image.isNull());
    return n;
}

// The decode with the nth allocation (and those after it, with andAfter)
// failing: the picture as without the failure, or failed as a decode fails.
int DecodeFailingIn(fa::Threads threads, long nth, bool andAfter, const QImage& expected) {
    fa::Arm(threads, nth, andAfter);
    int code = kWrong;
    try {
        const QImage image = DecodeInBands(nullptr).image;
        fa::Disarm();
        code = image == expected ? kShownAsWithout : kWrong;
    } catch (const platform::Error&) {
        code = kFailed;
    } catch (const std::bad_alloc&) {
        code = kFailed;  // the loader takes any exception as a failed decode
    } catch (...) {
        code = kWrong;  // nothing else may come out of a decode
    }
    fa::Disarm();
    return code;
}

struct FailureCase {
    const char* name;
    fa::Threads threads;
    bool andAfter;
    // Every such failure fails the picture. Which thread makes an allocation
    // of the rows the bands share varies from run to run, so the nth on a
    // band's thread may not come at all.
    bool mustFail;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class JpegBandsOutOfMemory : public testing::TestWithParam<FailureCase> {};

TEST_P(JpegBandsOutOfMemory, FailThePictureWithoutEndingTheProgram) {
    const FailureCase& c = GetParam();
    const QImage expected = pp::DecodeJpegDataOnThreads(BandedJpeg(), kReduced, {1}).image;
    ASSERT_FALSE(expected.isNull());
    const long allocations = AllocationsOfOneDecode(c.threads);
    // The band threads keep the rows they share with their neighbours.
    ASSERT_GT(allocations, 0);
    long failed = 0;
    for (long nth = 1; nth <= allocations; ++nth) {
        SCOPED_TRACE(nth);
        const ChildResult r =
            RunInChild([&] { return DecodeFailingIn(c.threads, nth, c.andAfter, expected); });
        ASSERT_TRUE(r.exited) << "the failed allocation ended the program";
        EXPECT_NE(r.code, kWrong);
        if (c.mustFail) {
            EXPECT_EQ(r.code, kFailed);
        }
        failed += r.code == kFailed;
    }
    // The first allocation counted is always made, and fails the picture.
    EXPECT_GT(failed, 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, JpegBandsOutOfMemory,
    testing::Values(FailureCase{"oneOnABandThread",    fa::Threads::Others, false, false},
                    FailureCase{"allOnTheBandThreads", fa::Threads::Others, true,  false},
                    FailureCase{"oneAnywhere",         fa::Threads::Any,    false, false},
                    FailureCase{"allFromOneOn",        fa::Threads::Any,    true,  true}),
    [](const testing::TestParamInfo<FailureCase>& i) { return i.param.name; });
// clang-format on

}  // namespace
