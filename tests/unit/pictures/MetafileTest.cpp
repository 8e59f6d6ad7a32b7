#include "PictureMaker.h"
#include "TestFiles.h"
#include "platform/Error.h"
#include "platform/pictures/Decoders.h"
#include "platform/pictures/MetafileFrame.h"
#include "platform/pictures/MetafileHelper.h"
#include "platform/pictures/MetafileReply.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace pp = platform::pictures;
namespace pm = picturemaker;

namespace {

TEST(MetafileFrame, EmfFrameAt96Ppi)
{
    const auto frame = pp::EmfFrame(pm::Emf({400, 300}, Qt::white, Qt::red));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->known);
    EXPECT_EQ(frame->size, QSize(400, 300));
}

TEST(MetafileFrame, WmfPlaceableAndPlain)
{
    const auto placeable = pp::WmfFrame(pm::Wmf({200, 100}, Qt::white, Qt::red, true));
    ASSERT_TRUE(placeable);
    EXPECT_TRUE(placeable->known);
    EXPECT_EQ(placeable->size, QSize(200, 100));
    const auto plain = pp::WmfFrame(pm::Wmf({200, 100}, Qt::white, Qt::red, false));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->known);
}

struct BadHeader {
    const char* name;
    pp::MetafileKind kind;
    QByteArray data;
};

void PrintTo(const BadHeader& c, std::ostream* os) { *os << c.name; }

class MetafileBadHeader : public testing::TestWithParam<BadHeader> {};

TEST_P(MetafileBadHeader, IsRefused)
{
    EXPECT_FALSE(pp::ReadFrame(GetParam().kind, GetParam().data));
}

QByteArray EmfWithFrame(int right, int bottom)
{
    QByteArray e = pm::Emf({100, 100}, Qt::white, Qt::red);
    qToLittleEndian<qint32>(right, e.data() + 32);
    qToLittleEndian<qint32>(bottom, e.data() + 36);
    return e;
}

INSTANTIATE_TEST_SUITE_P(Table, MetafileBadHeader, testing::Values(
    BadHeader{"emfEmpty", pp::MetafileKind::Emf, QByteArray()},
    BadHeader{"emfShort", pp::MetafileKind::Emf, pm::Emf({100, 100}, Qt::white, Qt::red).left(60)},
    BadHeader{"emfIsWmf", pp::MetafileKind::Emf, pm::Wmf({100, 100}, Qt::white, Qt::red, true)},
    BadHeader{"emfZeroFrame", pp::MetafileKind::Emf, EmfWithFrame(0, 0)},
    BadHeader{"emfHugeFrame", pp::MetafileKind::Emf, EmfWithFrame(0x7fffffff, 2540)},
    BadHeader{"wmfEmpty", pp::MetafileKind::Wmf, QByteArray()},
    BadHeader{"wmfIsEmf", pp::MetafileKind::Wmf, pm::Emf({100, 100}, Qt::white, Qt::red)},
    BadHeader{"wmfIsPng", pp::MetafileKind::Wmf, QByteArray("\x89PNG\r\n\x1a\n0123456789abcdefghij", 28)}),
    [](const testing::TestParamInfo<BadHeader>& i) { return i.param.name; });

TEST(MetafileReply, RoundTripsAndRefusesMalformed)
{
    const QByteArray header = pp::ReplyHeader({10, 5}, {2, 1});
    const QByteArray pixels("\x10\x20\x30\xff\xff\xff\xff\x80", 8);  // second pixel over-bright
    const pp::Decoded d = pp::ParseReply(header + pixels, 1 << 20);
    EXPECT_EQ(d.size, QSize(10, 5));
    ASSERT_EQ(d.image.size(), QSize(2, 1));
    const auto* line = reinterpret_cast<const quint32*>(d.image.constScanLine(0));
    EXPECT_EQ(line[0], 0xff302010u);
    EXPECT_EQ(line[1], 0x80808080u);  // clamped to a valid premultiplied colour
    EXPECT_THROW(pp::ParseReply(header + pixels.left(7), 1 << 20), platform::Error);
    EXPECT_THROW(pp::ParseReply(header + pixels + "x", 1 << 20), platform::Error);
    EXPECT_THROW(pp::ParseReply("VMF2" + header.mid(4) + pixels, 1 << 20), platform::Error);
    EXPECT_THROW(pp::ParseReply(header + pixels, 7), platform::Error);  // over the bound
    EXPECT_EQ(pp::ReplyLength(pp::ReplyHeader({1, 1}, {70000, 1}), 1LL << 40), -1);
}

class MetafileDecode : public testing::Test {
protected:
    void SetUp() override { pp::SetMetafileHelperPath(QStringLiteral(VELLAMORA_METAFILE_HELPER)); }
    TestFiles files;
};

struct DrawCase {
    const char* name;
    bool emf;
    bool placeable;
};

void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class MetafileDraws : public MetafileDecode, public testing::WithParamInterface<DrawCase> {};

TEST_P(MetafileDraws, AtItsFrameSizeAndLarger)
{
    const DrawCase& c = GetParam();
    const QSize frame(240, 120);
    const QByteArray data = c.emf ? pm::Emf(frame, Qt::white, Qt::red)
                                  : pm::Wmf(frame, Qt::white, Qt::red, c.placeable);
    const QString path = files.write(c.emf ? "rect.emf" : "rect.wmf", data);
    const auto decode = c.emf ? pp::DecodeEmf : pp::DecodeWmf;

    const pp::Decoded own = decode(path, {});
    if (c.placeable) {
        EXPECT_EQ(own.size, frame);
    }
    ASSERT_FALSE(own.image.isNull());
    EXPECT_EQ(own.image.format(), QImage::Format_ARGB32_Premultiplied);
    const QImage& i = own.image;
    EXPECT_EQ(i.pixel(i.width() / 2, i.height() / 2), 0xffff0000u);  // the red rectangle
    EXPECT_EQ(i.pixel(i.width() / 8, i.height() / 8), 0xffffffffu);  // the white background

    // Shown on a larger screen, it is drawn at that size, not scaled up.
    const pp::Decoded big = decode(path, {QSize(960, 480)});
    EXPECT_EQ(big.size, own.size);
    EXPECT_GE(big.image.width(), 960);
    EXPECT_EQ(big.image.pixel(big.image.width() / 2, big.image.height() / 2), 0xffff0000u);
}

INSTANTIATE_TEST_SUITE_P(Table, MetafileDraws, testing::Values(
    DrawCase{"emf", true, true}, DrawCase{"wmfPlaceable", false, true},
    DrawCase{"wmfPlain", false, false}),
    [](const testing::TestParamInfo<DrawCase>& i) { return i.param.name; });

// Helpers that misbehave: whatever they do, the decode fails cleanly.
struct FakeHelper {
    const char* name;
    const char* script;
};

void PrintTo(const FakeHelper& c, std::ostream* os) { *os << c.name; }

class MetafileBadHelper : public MetafileDecode, public testing::WithParamInterface<FakeHelper> {};

TEST_P(MetafileBadHelper, FailsCleanly)
{
    const QString helper = files.write("helper.sh", QByteArray("#!/bin/sh\n") + GetParam().script);
    QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    pp::SetMetafileHelperPath(helper);
    const QString path = files.write("rect.emf", pm::Emf({100, 100}, Qt::white, Qt::red));
    EXPECT_THROW(pp::DecodeEmf(path, {}), platform::Error);
}

INSTANTIATE_TEST_SUITE_P(Table, MetafileBadHelper, testing::Values(
    FakeHelper{"garbage", "head -c 100 /dev/urandom"},
    FakeHelper{"endlessZeros", "exec cat /dev/zero"},
    FakeHelper{"crashes", "kill -SEGV $$"},
    FakeHelper{"exitsNonZero", "exit 3"},
    FakeHelper{"nothing", "exit 0"},
    // A 1 x 1 picture promised, 2 of its 4 bytes sent.
    FakeHelper{"shortPixels", "printf 'VMF1\\001\\0\\0\\0\\001\\0\\0\\0\\001\\0\\0\\0\\001\\0\\0\\0ab'"},
    // A whole reply, then more.
    FakeHelper{"tooMuch", "printf 'VMF1\\001\\0\\0\\0\\001\\0\\0\\0\\001\\0\\0\\0\\001\\0\\0\\0abcdefgh'"},
    // A whole reply, but the helper reports failure.
    FakeHelper{"replyThenFailure", "printf 'VMF1\\001\\0\\0\\0\\001\\0\\0\\0\\001\\0\\0\\0\\001\\0\\0\\0abcd'; exit 1"}),
    [](const testing::TestParamInfo<FakeHelper>& i) { return i.param.name; });

TEST_F(MetafileDecode, AWellFormedReplyIsAccepted)
{
    // The same script as above, exiting 0: the check that the others fail
    // for what they do wrong, not for being scripts.
    const QString helper = files.write("helper.sh", "#!/bin/sh\nprintf 'VMF1\\001\\0\\0\\0\\001\\0\\0\\0\\001\\0\\0\\0\\001\\0\\0\\0abcd'\n");
    QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    pp::SetMetafileHelperPath(helper);
    const QString path = files.write("rect.emf", pm::Emf({100, 100}, Qt::white, Qt::red));
    const pp::Decoded d = pp::DecodeEmf(path, {});
    EXPECT_EQ(d.size, QSize(1, 1));
    EXPECT_EQ(d.image.size(), QSize(1, 1));
}

TEST_F(MetafileDecode, MissingHelperFailsCleanly)
{
    pp::SetMetafileHelperPath(QStringLiteral("/nonexistent/vellamora-metafile"));
    const QString path = files.write("rect.emf", pm::Emf({100, 100}, Qt::white, Qt::red));
    EXPECT_THROW(pp::DecodeEmf(path, {}), platform::Error);
}

} // namespace
