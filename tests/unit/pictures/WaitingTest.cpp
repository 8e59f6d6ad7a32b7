// The picture view waits for its picture's file within one time budget on
// the wall clock, answering the windows meanwhile; a decode that ran out of
// time is not made again; the decodes ahead give way to the picture asked
// for and keep the process within its memory bound.

#include "ChildPeak.h"
#include "Eventually.h"
#include "PictureMaker.h"
#include "TestFiles.h"
#include "platform/components/PictureView.h"
#include "platform/core/Error.h"
#include "platform/pictures/Limits.h"
#include "platform/pictures/PictureLoader.h"
#include "platform/pictures/decoders/MetafileDecoder.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace pm = picturemaker;
using platform::pictures::Fit;

namespace {

// A stand-in for a folder whose reads block: a load of a file whose name
// holds "slow" stops at the gate until the test opens it, or for
// kHeldAtMost, should a load wrongly wait for it on the test's own thread
// (the test then fails instead of hanging).
constexpr std::chrono::seconds kHeldAtMost{15};

class BlockingFolder {
public:
    BlockingFolder() {
        auto state = state_;
        platform::SetFileGateForTests([state](const QString& path) {
            if (!path.contains("slow")) return;
            std::unique_lock<std::mutex> lock(state->mutex);
            ++state->entered;
            state->changed.notify_all();
            state->changed.wait_for(lock, kHeldAtMost, [&] { return state->open; });
            ++state->left;
            state->changed.notify_all();
        });
    }
    ~BlockingFolder() {
        Open();
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->changed.wait(lock, [&] { return state_->left == state_->entered; });
        platform::SetFileGateForTests(nullptr);
    }
    BlockingFolder(const BlockingFolder&) = delete;
    BlockingFolder& operator=(const BlockingFolder&) = delete;

    void Open() {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->open = true;
        state_->changed.notify_all();
    }
    int Entered() {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->entered;
    }
    // Waits until every read that entered has left.
    void WaitUntilDrained() {
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->changed.wait(lock, [&] { return state_->left == state_->entered; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        int entered = 0;
        int left = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The view's budget lowered for one test.
class Budget {
public:
    explicit Budget(int ms) { platform::PictureView::SetTimeBudgetMs(ms); }
    ~Budget() { platform::PictureView::SetTimeBudgetMs(platform::pictures::kDecodeBudgetMs); }
    Budget(const Budget&) = delete;
    Budget& operator=(const Budget&) = delete;
};

bool Loads(platform::PictureView& view, const QString& path) {
    try {
        view.LoadFromFile(path);
        return true;
    } catch (const platform::Error&) {
        return false;
    }
}

// A picture of each kind of decoder: ours, Qt's icon reader, the metafile
// helper's launcher.
struct BlockedCase {
    const char* extension;
    QByteArray (*make)();
};

void PrintTo(const BlockedCase& c, std::ostream* os) { *os << c.extension; }

class BlockedPicture : public testing::TestWithParam<BlockedCase> {
protected:
    void SetUp() override {
        platform::pictures::SetMetafileHelperPath(QStringLiteral(VELLAMORA_METAFILE_HELPER));
    }
};

TEST_P(BlockedPicture, FailsAtTheEndOfItsBudgetWhileTheWindowsAnswer) {
    const BlockedCase& c = GetParam();
    TestFiles files;
    const QString slow = files.Write(QStringLiteral("slow.") + c.extension, c.make());
    const QString good = files.Write(QStringLiteral("good.") + c.extension, c.make());
    platform::ForgetLoadedPictures();
    BlockingFolder folder;
    const Budget budget(400);
    platform::PictureView view;
    view.resize(200, 150);

    bool answered = false;
    QTimer::singleShot(100, [&] { answered = true; });
    EXPECT_THROW(view.LoadFromFile(slow), platform::Error);
    EXPECT_TRUE(answered) << "the events were not handled while the file was read";
    EXPECT_EQ(folder.Entered(), 1);

    // Still blocked: it fails at once, without reading the file again.
    EXPECT_THROW(view.LoadFromFile(slow), platform::Error);
    EXPECT_EQ(folder.Entered(), 1);
    // Another file loads meanwhile.
    view.SetFit(Fit::StretchProportionally);
    EXPECT_NO_THROW(view.LoadFromFile(good));
    EXPECT_FALSE(view.GetPicture().IsNull());

    // Once the folder answers again and the abandoned read has ended, the
    // file loads.
    folder.Open();
    folder.WaitUntilDrained();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Loads(view, slow); }));
    EXPECT_FALSE(view.GetPicture().IsNull());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, BlockedPicture,
    testing::Values(
        BlockedCase{"jpg", [] { return pm::Jpeg(pm::Quadrants({64, 48})); }},
        BlockedCase{"ico", [] { return pm::Ico({pm::Quadrants({16, 16}), pm::Quadrants({48, 48})}, false); }},
        BlockedCase{"emf", [] { return pm::Emf({64, 48}, Qt::white, Qt::red); }},
        BlockedCase{"wmf", [] { return pm::Wmf({64, 48}, Qt::white, Qt::red, true); }}),
    [](const testing::TestParamInfo<BlockedCase>& i) { return std::string(i.param.extension); });
// clang-format on

// A decode that outlasts the budget is made once: neither the paint nor a
// later resize nor GetPicture decodes it again, and the view shows nothing.
// A photograph decoded by our own decoder, a metafile drawn by the helper.
struct OutOfTimeCase {
    const char* name;
    QByteArray (*make)();
};

void PrintTo(const OutOfTimeCase& c, std::ostream* os) { *os << c.name; }

class OutOfTime : public testing::TestWithParam<OutOfTimeCase> {
protected:
    void SetUp() override {
        platform::pictures::SetMetafileHelperPath(QStringLiteral(VELLAMORA_METAFILE_HELPER));
    }
};

TEST_P(OutOfTime, ADecodeThatRanOutOfTimeIsNotDecodedAgain) {
    TestFiles files;
    const QString path = files.Write(GetParam().name, GetParam().make());
    platform::ForgetLoadedPictures();
    const Budget budget(60);
    platform::PictureView view;
    view.resize(200, 150);
    const int before = platform::DecodesStarted();
    view.LoadFromFile(path);
    view.SetFit(Fit::StretchProportionally);
    QCoreApplication::processEvents();  // the decode queued by the load
    view.grab();
    view.resize(400, 300);
    view.grab();
    view.SetFit(Fit::OwnSize);
    EXPECT_TRUE(view.GetPicture().IsNull());
    // Once at most: on a loaded machine (or under the sanitizers) the budget
    // may end before the loader's thread has read the header, and then no
    // decode starts at all.
    EXPECT_LE(platform::DecodesStarted() - before, 1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, OutOfTime,
    testing::Values(
        // Every scan of it is a pass over all of its 36 megapixels' coefficients.
        OutOfTimeCase{"scans.jpg", [] { return pm::ProgressiveJpegClaiming(6000, 6000, 90, true); }},
        // 200 000 rectangles: a few megabytes, far longer to draw than the budget.
        OutOfTimeCase{"rectangles.emf", [] { return pm::EmfOfRectangles(200000); }}),
    [](const testing::TestParamInfo<OutOfTimeCase>& i) {
        return std::string(i.param.name).replace(std::string(i.param.name).find('.'), 1, "_");
    });
// clang-format on

// A load of another file stops the guesses: a decode ahead held up in its
// folder is not made once the user asked for another picture.
TEST(Waiting, AClickCancelsTheDecodesAheadOfOtherFiles) {
    TestFiles files;
    const QString guess = files.Write("slow-guess.jpg", pm::Jpeg(pm::Quadrants({64, 48})));
    const QString wanted = files.Write("wanted.jpg", pm::Jpeg(pm::Quadrants({64, 48})));
    platform::ForgetLoadedPictures();
    BlockingFolder folder;
    platform::pictures::DecodeRequest request;
    platform::DecodeAhead({guess}, request);
    EXPECT_EQ(Eventually([&] { return folder.Entered(); }, 1), 1);
    const int before = platform::DecodesStarted();
    EXPECT_FALSE(platform::LoadPicture(wanted).IsNull());
    folder.Open();
    platform::WaitForDecodesAhead();
    EXPECT_EQ(platform::DecodesStarted() - before, 1) << "the guess was decoded after the click";
}

// The raw image data of an interlaced 8-bit RGB picture: every pass's rows,
// each with its filter byte.
qint64 InterlacedRgbBytes(qint64 w, qint64 h) {
    const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qint64 bytes = 0;
    for (const auto& p : passes) {
        const qint64 pw = (w - p[0] + p[2] - 1) / p[2];
        const qint64 ph = (h - p[1] + p[3] - 1) / p[3];
        if (pw > 0 && ph > 0) bytes += ph * (1 + 3 * pw);
    }
    return bytes;
}

// Three interlaced giants (each decoded whole at full size, about 512 MB)
// in a folder, a click on the middle one and its neighbours decoded ahead:
// the process stays within the bound of one picture.
TEST(Waiting, DecodesAheadOfGiantsKeepTheProcessWithinItsBound) {
    constexpr int kSide = 11585;
    TestFiles files;
    const QByteArray png = pm::PngFromChunks(
        kSide, kSide, pm::DeflatedZeros(InterlacedRgbBytes(kSide, kSide), 1), {}, true);
    const QStringList giants = {files.Write("a.png", png), files.Write("b.png", png),
                                files.Write("c.png", png)};
    platform::ForgetLoadedPictures();
    const ChildResult r = RunInChild(
        [&] {
            platform::PictureView::SetTimeBudgetMs(30000);
            QWidget window;
            window.resize(800, 600);
            auto* view = new platform::PictureView(&window);
            view->resize(800, 600);
            view->LoadFromFile(giants[1]);
            view->SetFit(Fit::StretchProportionally);
            window.show();
            QCoreApplication::processEvents();
            platform::PictureView::DecodeAhead({giants[0], giants[2]}, Fit::StretchProportionally,
                                               &window);
            const bool shown = !view->GetPicture().IsNull();
            platform::WaitForDecodesAhead();
            return shown ? 0 : 1;
        },
        120);
    ASSERT_TRUE(r.exited) << "the child crashed or hung";
    EXPECT_EQ(r.code, 0) << "the middle picture did not show";
    EXPECT_LE(r.extraBytes, platform::pictures::kMaxPictureMemoryBytes)
        << (r.extraBytes >> 20) << " MB";
}

}  // namespace
