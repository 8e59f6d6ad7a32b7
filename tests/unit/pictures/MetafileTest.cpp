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

TEST_F(MetafileDecode, MissingHelperFailsCleanly)
{
    pp::SetMetafileHelperPath(QStringLiteral("/nonexistent/vellamora-metafile"));
    const QString path = files.write("rect.emf", pm::Emf({100, 100}, Qt::white, Qt::red));
    EXPECT_THROW(pp::DecodeEmf(path, {}), platform::Error);
}

} // namespace
