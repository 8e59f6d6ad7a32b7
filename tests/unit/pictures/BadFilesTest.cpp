// Broken, truncated, hostile and gigantic files of every format: each must
// fail with platform::Error or show (partially), never crash or hang; the
// test's time limit in CTest catches a hang, the sanitizer builds of the
// fuzzers catch memory faults.

#include "ChildPeak.h"
#include "PictureMaker.h"
#include "TestFiles.h"
#include "platform/core/Error.h"
#include "platform/pictures/PictureLoader.h"
#include "platform/pictures/decoders/BmpDecoder.h"
#include "platform/pictures/decoders/MetafileDecoder.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <functional>

#include <gtest/gtest.h>

namespace pp = platform::pictures;
namespace pm = picturemaker;

namespace {

// With Either a file may fail or show; the test still checks the message of a failure and the
// soundness of a picture that is shown.
enum class Outcome { Fails, Shows, Either };

struct BadFile {
    const char* name;
    const char* fileName;
    // A function and not the bytes themselves, so the static table stays small and a file is built
    // only when its own test runs. Some rows inflate to 256 MB.
    std::function<QByteArray()> make;
    Outcome outcome;
};

// Lets googletest print the file name where it would otherwise dump the struct's bytes.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.fileName; }

// Through the decoder the loader picks for the file's extension; for the
// screen unless asked otherwise.
pp::Decoded Decode(const QString& path, const pp::DecodeRequest& request = {QSize(1920, 1080)}) {
    return platform::DecodePicture(path, request);
}

// Overwrites every seventh byte from `from` on, leaving the start and the last 16 bytes alone.
// With 1000 bytes and `from` at 700 it changes positions 700, 707 and so on up to 980. The fixed
// seed gives the same damage on every run, and data too short to reach is returned unchanged.
QByteArray Corrupt(QByteArray data, qsizetype from) {
    QRandomGenerator rng(5);
    for (qsizetype i = from; i < data.size() - 16; i += 7) data[i] = char(rng.bounded(256));
    return data;
}

// The length is rounded down, so half of 1001 bytes is 500, and a fraction of 1 keeps the whole
// file.
QByteArray Cut(const QByteArray& data, double fraction) {
    return data.left(qsizetype(data.size() * fraction));
}

QByteArray SomeJpeg() { return pm::Jpeg(pm::PhotoLike({320, 240})); }
QByteArray SomePng() { return pm::Png(pm::PhotoLike({320, 240})); }
QByteArray SomeBmp() { return pm::Bmp(pm::PhotoLike({64, 48})); }
QByteArray SomeIco() { return pm::Ico({pm::Quadrants({16, 16}), pm::Quadrants({32, 32})}, false); }
QByteArray SomeEmf() { return pm::Emf({200, 100}, Qt::white, Qt::red); }
QByteArray SomeWmf() { return pm::Wmf({200, 100}, Qt::white, Qt::red, true); }

// An ICO file starts with a 6-byte header followed by 16-byte entries. Within an entry the data
// size is at byte 8 and the data offset at byte 12, so the first entry's fields lie at 14 and 18.
// The second entry stays intact, so a decoder may still find a picture there.
QByteArray IcoWithEntryAt(quint32 offset, quint32 size) {
    QByteArray ico = SomeIco();
    qToLittleEndian<quint32>(size, ico.data() + 6 + 8);
    qToLittleEndian<quint32>(offset, ico.data() + 6 + 12);
    return ico;
}

// An EMF record begins with a 4-byte type and then its 4-byte size, so past the 88-byte header the
// size field is at byte 92. A size of 0 would keep a reader that steps by it on the same record
// forever, and a huge one would carry it past the end.
QByteArray EmfWithRecordSize(quint32 size) {
    QByteArray emf = SomeEmf();
    qToLittleEndian<quint32>(size, emf.data() + 88 + 4);  // the first record after the header
    return emf;
}

class BadFiles : public testing::TestWithParam<BadFile> {
protected:
    // The path comes from the build. Of the parameterised tests here, only this one's table holds
    // EMF and WMF rows, so the other fixtures do without it.
    void SetUp() override { pp::SetMetafileHelperPath(QStringLiteral(VELLAMORA_METAFILE_HELPER)); }
};

TEST_P(BadFiles, FailOrShowWithinBounds) {
    TestFiles files;
    const QString path = files.Write(GetParam().fileName, GetParam().make());
    // Only platform::Error is caught. Any other exception leaves the body, and googletest then
    // reports the test as failed.
    bool failed = false;
    pp::Decoded d;
    try {
        d = Decode(path);
    } catch (const platform::Error& e) {
        failed = true;
        EXPECT_FALSE(e.Message().isEmpty());
    }
    if (!failed) {
        EXPECT_FALSE(d.image.isNull());
        // A picture that is shown has one of these two formats, whichever decoder it came from, so
        // code that takes decoded pictures needs to handle no others.
        EXPECT_TRUE(d.image.format() == QImage::Format_RGB32 ||
                    d.image.format() == QImage::Format_ARGB32_Premultiplied);
        EXPECT_LE(d.image.sizeInBytes(), pp::kMaxDecodedBytes);
        EXPECT_FALSE(d.size.isEmpty());
    }
    // The checks above hold for every row; this adds the result that the row itself demands.
    switch (GetParam().outcome) {
    case Outcome::Fails: EXPECT_TRUE(failed); break;
    case Outcome::Shows: EXPECT_FALSE(failed); break;
    case Outcome::Either: break;
    }
}

// Within a format the rows go from files with no usable header, through cut and damaged data, to
// headers that claim far more than the file holds. A cut JPEG or PNG must show because its first
// rows can still be decoded. The 16000 x 16000 PNG must fail: at three bytes a pixel and a filter
// byte one row needs 48001 bytes, and its data inflates to just 1000, so not even one row is
// there.
const BadFile kBadFiles[] = {
    // JPEG
    {"jpegEmpty", "empty.jpg", [] { return QByteArray(); }, Outcome::Fails},
    {"jpegIsPng", "png-named.jpg", SomePng, Outcome::Fails},
    {"jpegOnlySoi", "soi.jpg", [] { return QByteArray("\xff\xd8", 2); }, Outcome::Fails},
    {"jpegCutInHeaders", "cut100.jpeg", [] { return SomeJpeg().left(100); }, Outcome::Fails},
    {"jpegTruncatedHalf", "truncated.jpeg", [] { return Cut(SomeJpeg(), 0.5); }, Outcome::Shows},
    {"jpegTruncatedNearEnd", "truncated90.jpg", [] { return Cut(SomeJpeg(), 0.9); },
     Outcome::Shows},
    {"jpegCorruptData", "corrupt.jpg", [] { return Corrupt(SomeJpeg(), 700); }, Outcome::Either},
    {"jpegDimensionBomb", "65000x65000.jpg", [] { return pm::JpegClaiming(65000, 65000); },
     Outcome::Fails},
    {"jpegLargeShowsReduced", "16000x16000.jpg", [] { return pm::JpegClaiming(16000, 16000); },
     Outcome::Shows},
    {"jpegZeroWidth", "0x16.jpg", [] { return pm::JpegClaiming(0, 16); }, Outcome::Fails},
    {"jpegExcessiveScans", "scans1000.jpg",
     [] {
         // The picture is only 64 x 64, so neither its dimensions nor its memory can be the reason
         // to refuse it; the number of scans is.
         return pm::JpegWithRepeatedScans(pm::PhotoLike({64, 64}), 1000);
     },
     Outcome::Fails},
    // PNG
    {"pngEmpty", "empty.png", [] { return QByteArray(); }, Outcome::Fails},
    {"pngIsJpeg", "jpeg-named.png", SomeJpeg, Outcome::Fails},
    {"pngSignatureOnly", "signature.png", [] { return SomePng().left(8); }, Outcome::Fails},
    {"pngCutInIhdr", "cut20.png", [] { return SomePng().left(20); }, Outcome::Fails},
    {"pngTruncatedHalf", "truncated.png", [] { return Cut(SomePng(), 0.5); }, Outcome::Shows},
    {"pngCorruptData", "corrupt.png", [] { return Corrupt(SomePng(), 2000); }, Outcome::Either},
    {"pngDimensionBomb", "100000x100000.png",
     [] { return pm::PngFromChunks(100000, 100000, pm::DeflatedZeros(1000)); }, Outcome::Fails},
    {"pngLargeClaimShortData", "16000x16000.png",
     [] { return pm::PngFromChunks(16000, 16000, pm::DeflatedZeros(1000)); }, Outcome::Fails},
    {"pngBufferBomb", "60000x60000.png",
     [] { return pm::PngFromChunks(60000, 60000, pm::DeflatedZeros(1000)); }, Outcome::Fails},
    {"pngZipBombIdat", "zipbomb.png",
     [] { return pm::PngFromChunks(100, 100, pm::DeflatedZeros(256LL << 20)); }, Outcome::Either},
    {"pngZipBombText", "ztxtbomb.png",
     [] {
         // The image data is complete: 100 rows of 301 bytes, a filter byte and 100 pixels of
         // three bytes. The burden lies in the text chunk alone, which inflates to 256 MB. Its
         // 9-byte prefix is the keyword, its closing NUL and a zero for the compression method, so
         // the length has to be given explicitly.
         return pm::PngFromChunks(
             100, 100, pm::DeflatedZeros(qint64(100) * 301),
             {{"zTXt", QByteArray("Comment\0\0", 9) + pm::DeflatedZeros(256LL << 20)}});
     },
     Outcome::Either},
    // BMP
    {"bmpEmpty", "empty.bmp", [] { return QByteArray(); }, Outcome::Fails},
    {"bmpIsPng", "png-named.bmp", SomePng, Outcome::Fails},
    {"bmpCutInHeader", "cut20.bmp", [] { return SomeBmp().left(20); }, Outcome::Fails},
    {"bmpTruncatedHalf", "truncated.bmp", [] { return Cut(SomeBmp(), 0.5); }, Outcome::Either},
    {"bmpDimensionBomb", "100000x100000.bmp", [] { return pm::BmpClaiming(100000, 100000); },
     Outcome::Fails},
    {"bmpBufferBomb", "20000x20000.bmp", [] { return pm::BmpClaiming(20000, 20000); },
     Outcome::Fails},
    {"bmpNegativeWidth", "negative.bmp", [] { return pm::BmpClaiming(-16, 16); }, Outcome::Fails},
    // ICO
    {"icoEmpty", "empty.ico", [] { return QByteArray(); }, Outcome::Fails},
    {"icoIsPng", "png-named.ico", SomePng, Outcome::Fails},
    {"icoCutInDirectory", "cut10.ico", [] { return SomeIco().left(10); }, Outcome::Fails},
    {"icoTruncatedHalf", "truncated.ico", [] { return Cut(SomeIco(), 0.5); }, Outcome::Either},
    {"icoEntryPastEnd", "offset.ico", [] { return IcoWithEntryAt(0x7fffffff, 1000); },
     Outcome::Either},
    {"icoEntryHuge", "hugeentry.ico", [] { return IcoWithEntryAt(38, 0xffffffff); },
     Outcome::Either},
    {"icoPngEntryClaimingHugeSides", "pngsides.ico",
     [] {
         return QByteArray::fromBase64(
             "AAABEQABABAAAAEAIABnAAAAFgAAAIlQTkcNChoKAAAADUlIwq3////v//8AEAgGAAAAH/P/YQAAAC5JREFU"
             "OI1j/M/"
             "A8J8BD2DEK8vAwIRfmjAYNWAwGMDCiD8ZEJAdDF4YNYAKBgAANREFH5mEFZsEAAAASUVORK5CYII=");
     },
     Outcome::Fails},
    // EMF and WMF
    {"emfEmpty", "empty.emf", [] { return QByteArray(); }, Outcome::Fails},
    {"emfIsPng", "png-named.emf", SomePng, Outcome::Fails},
    {"emfCutInHeader", "cut40.emf", [] { return SomeEmf().left(40); }, Outcome::Fails},
    {"emfTruncated", "truncated.emf", [] { return Cut(SomeEmf(), 0.7); }, Outcome::Either},
    {"emfCorruptRecords", "corrupt.emf", [] { return Corrupt(SomeEmf(), 90); }, Outcome::Either},
    {"emfRecordSizeHuge", "recordsize.emf", [] { return EmfWithRecordSize(0xfffffff0); },
     Outcome::Either},
    {"emfRecordSizeZero", "recordzero.emf", [] { return EmfWithRecordSize(0); }, Outcome::Either},
    {"wmfEmpty", "empty.wmf", [] { return QByteArray(); }, Outcome::Fails},
    {"wmfIsPng", "png-named.wmf", SomePng, Outcome::Fails},
    {"wmfTruncated", "truncated.wmf", [] { return Cut(SomeWmf(), 0.6); }, Outcome::Either},
    {"wmfCorruptRecords", "corrupt.wmf", [] { return Corrupt(SomeWmf(), 40); }, Outcome::Either},
};

// The row's name becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, BadFiles, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFile>& i) { return i.param.name; });

// A file cut short, as one still being written, shows what it holds and
// says it is not all there; the whole file says it is. For the screen
// (reduced), at its own size and for a region of it, where each decoder
// takes another path.
struct CutFile {
    const char* name;
    const char* fileName;
    std::function<QByteArray()> make;
    double kept;  // the fraction of the file written; 1: all of it
    bool complete;
};

void PrintTo(const CutFile& c, std::ostream* os) { *os << c.name; }

class CutFiles : public testing::TestWithParam<CutFile> {};

// At 640 x 480 the picture is four times as wide and as high as the 160 x 120 asked for below, so
// the first request really has something to reduce.
QByteArray BigJpeg() { return pm::Jpeg(pm::PhotoLike({640, 480})); }
// A progressive file stores the picture as successive scans over its whole area. Cutting it loses
// later refinements and not simply the lower rows, so completeness can't be judged by counting
// rows.
QByteArray BigProgressiveJpeg() {
    pm::JpegOptions options;
    options.progressive = true;
    return pm::Jpeg(pm::PhotoLike({640, 480}), options);
}
QByteArray BigPng() { return pm::Png(pm::PhotoLike({640, 480})); }
QByteArray BigBmp() { return pm::Bmp(pm::PhotoLike({640, 480})); }

TEST_P(CutFiles, SayWhetherAllOfThePictureDecoded) {
    TestFiles files;
    const QByteArray whole = GetParam().make();
    const QString path = files.Write(GetParam().fileName, Cut(whole, GetParam().kept));
    pp::DecodeRequest region;
    region.region = QRect(100, 0, 200, 480);  // every row: a cut leaves some out
    // The three requests are a reduced picture, the picture at its own size, and the region. The
    // same file must give the same answer about completeness for each.
    for (const pp::DecodeRequest& request :
         {pp::DecodeRequest{QSize(160, 120)}, pp::DecodeRequest{}, region}) {
        // A cut file has to show here. If the decode throws, the exception leaves the body and the
        // test fails.
        const pp::Decoded d = Decode(path, request);
        EXPECT_FALSE(d.IsNull());
        EXPECT_EQ(d.complete, GetParam().complete)
            << request.maxDisplay << " " << request.region.width();
    }
}

// clang-format off
const CutFile kCutFiles[] = {
    {"jpegWhole",            "whole.jpg",  BigJpeg,            1.0,  true},
    {"jpegHalf",             "half.jpg",   BigJpeg,            0.5,  false},
    {"jpegAllButTheEnd",     "end.jpg",    BigJpeg,            0.98, false},
    {"progressiveWhole",     "whole.jpeg", BigProgressiveJpeg, 1.0,  true},
    {"progressiveHalf",      "half.jpeg",  BigProgressiveJpeg, 0.5,  false},
    {"pngWhole",             "whole.png",  BigPng,             1.0,  true},
    {"pngHalf",              "half.png",   BigPng,             0.5,  false},
    {"bmpWhole",             "whole.bmp",  BigBmp,             1.0,  true},
    {"bmpHalf",              "half.bmp",   BigBmp,             0.5,  false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, CutFiles, testing::ValuesIn(kCutFiles),
                         [](const testing::TestParamInfo<CutFile>& i) { return i.param.name; });

// A run-length picture cut before its end-of-picture code.
TEST(CutFiles, ARunLengthPictureCutBeforeItsEndSaysSo) {
    TestFiles files;
    // Its last two bytes are the end-of-picture code, and they are taken off below.
    const QByteArray empty = pm::RleBmpClaiming(16, 16);
    // One run of four pixels and the end of its row, in place of the end.
    const QByteArray cut = empty.left(empty.size() - 2) + QByteArray("\x04\x07\x00\x00", 4);
    // In BMP run-length data 04 07 is a run of four pixels of colour 7, 00 00 ends the row and 00
    // 01 ends the picture. Both files draw just one of the 16 rows and differ only in that last
    // code, so the code decides completeness and not the number of rows drawn. The lengths are
    // explicit because the bytes contain NULs.
    EXPECT_TRUE(Decode(files.Write("whole-rle.bmp", cut + QByteArray("\x00\x01", 2))).complete);
    EXPECT_FALSE(Decode(files.Write("cut-rle.bmp", cut)).complete);
}

// Files made to cost as much as they can: each is decoded in a child
// process, for the screen or at its own size, and must fail or show without
// a crash and within the memory bound.
struct Hostile {
    const char* name;
    const char* fileName;
    std::function<QByteArray()> make;
    // Passed on as the request's display size. With an empty one there is no reduction to keep the
    // result small, so a 16000 x 16000 picture at four bytes a pixel would take 1,024,000,000
    // bytes.
    QSize display;  // empty: at its own size
    Outcome outcome;
};

void PrintTo(const Hostile& c, std::ostream* os) { *os << c.name; }

class HostileFiles : public testing::TestWithParam<Hostile> {};

// These travel as the child's exit code, the way its result gets back to the test.
enum ChildCode { kShown = 0, kFailed = 1, kWrong = 2 };

// Turns whatever the decode does into a code, since neither an exception nor a failed check inside
// the child would reach the test process. Anything thrown other than platform::Error counts as
// wrong, std::bad_alloc included.
int DecodeAndReport(const QString& path, const pp::DecodeRequest& request) {
    try {
        const pp::Decoded d = Decode(path, request);
        const bool sane =
            !d.image.isNull() && !d.size.isEmpty() && d.image.sizeInBytes() <= request.maxBytes;
        return sane ? kShown : kWrong;
    } catch (const platform::Error&) {
        return kFailed;
    } catch (...) {
        return kWrong;
    }
}

TEST_P(HostileFiles, CostNoMoreThanTheBound) {
    TestFiles files;
    // The file is built before the child starts, so the child's work is the decode and not the
    // making of the data.
    const QString path = files.Write(GetParam().fileName, GetParam().make());
    const pp::DecodeRequest request{GetParam().display};
    const ChildResult r = RunInChild([&] { return DecodeAndReport(path, request); });
    // These two stop the test at once: a child that crashed has no meaningful code, and after a
    // wrong result the memory figure says nothing useful.
    ASSERT_TRUE(r.exited) << "the decode crashed";
    ASSERT_NE(r.code, kWrong);
    // This bounds the extra memory of the whole decode, not just the size of the finished picture.
    // The shift by 20 turns bytes into megabytes for the message.
    EXPECT_LT(r.extraBytes, pp::kMaxPictureMemoryBytes) << (r.extraBytes >> 20) << " MB";
    if (GetParam().outcome != Outcome::Either) {
        EXPECT_EQ(r.code, GetParam().outcome == Outcome::Fails ? kFailed : kShown);
    }
}

const QSize kScreen(1920, 1080);

// Rows of zeros for a width x height RGB PNG: each row its filter byte and
// three bytes a pixel.
QByteArray ZeroRows(int width, int height) {
    // The product is worked out in 64 bits. For 16000 x 16000 it is 16000 * 48001 = 768,016,000
    // bytes of zeros, which compress to a very small file.
    return pm::DeflatedZeros(qint64(height) * (3 * qint64(width) + 1), 1);
}

// Several rows repeat a picture for the screen and at its own size, since reducing while decoding
// and keeping every pixel cost very different amounts of memory. An interlaced PNG spreads its
// rows over several passes, so it can't be reduced simply from top to bottom as the data arrives.
// Most rows accept either outcome, because what they test is the cost.
const Hostile kHostile[] = {
    {"jpegClaims16000", "16000.jpg", [] { return pm::JpegClaiming(16000, 16000); }, kScreen,
     Outcome::Shows},
    {"jpegClaims16000OwnSize", "16000own.jpg", [] { return pm::JpegClaiming(16000, 16000); },
     QSize(), Outcome::Either},
    {"jpegProgressive99ScansGray", "scans-gray.jpg",
     [] { return pm::ProgressiveJpegClaiming(15000, 15000, 99, true); }, kScreen, Outcome::Either},
    {"jpegProgressive99ScansColour", "scans.jpg",
     [] { return pm::ProgressiveJpegClaiming(15000, 15000, 99, false); }, kScreen, Outcome::Either},
    {"pngClaims16000LyingData", "lying.png",
     [] { return pm::PngFromChunks(16000, 16000, pm::DeflatedZeros(1000)); }, QSize(),
     Outcome::Either},
    {"pngZeros16000", "zeros.png",
     [] { return pm::PngFromChunks(16000, 16000, ZeroRows(16000, 16000)); }, kScreen,
     Outcome::Either},
    {"pngZeros16000OwnSize", "zerosown.png",
     [] { return pm::PngFromChunks(16000, 16000, ZeroRows(16000, 16000)); }, QSize(),
     Outcome::Either},
    {"pngInterlacedGiant", "interlaced.png",
     [] { return pm::PngFromChunks(11585, 11585, ZeroRows(11585, 11585), {}, true); }, kScreen,
     Outcome::Either},
    {"pngHugeText", "text.png",
     [] {
         // The 100 x 100 picture is complete and tiny; the weight is 250 << 20, or 262,144,000,
         // bytes of uncompressed text. The length 8 keeps the NUL that ends the keyword.
         return pm::PngFromChunks(
             100, 100, ZeroRows(100, 100),
             {{"tEXt", QByteArray("Comment\0", 8) + QByteArray(250 << 20, 'x')}});
     },
     kScreen, Outcome::Either},
    {"bmpRleGiant", "rle.bmp", [] { return pm::RleBmpClaiming(12000, 12000); }, kScreen,
     Outcome::Either},
    {"bmpClaims11000", "11000.bmp", [] { return pm::BmpClaiming(11000, 11000); }, kScreen,
     Outcome::Either},
    {"icoGiantPng", "giant.ico",
     [] { return pm::IcoWithPng(pm::PngFromChunks(11000, 11000, ZeroRows(11000, 11000))); },
     kScreen, Outcome::Either},
};

INSTANTIATE_TEST_SUITE_P(Table, HostileFiles, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<Hostile>& i) { return i.param.name; });

TEST(TruncatedBmp, RowsNotInTheFileAreAPlainFillNotAnEarlierPicture) {
    QImage red(2000, 2000, QImage::Format_RGB32);
    red.fill(0xffff0000);
    QImage blue(2000, 2000, QImage::Format_RGB32);
    blue.fill(0xff0000ff);
    // Earlier pictures of the same size leave their pixels in freed memory.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(pp::DecodeBmpData(pm::Bmp(red), {}).image.pixel(0, 0), 0xffff0000u);
    // Rows are stored bottom up: the top half is what the file lacks.
    const QByteArray full = pm::Bmp(blue);
    // Half the file holds roughly the lower 1000 rows, the extra 100 bytes making up for the
    // header that the halving also cut into.
    const QImage cut = pp::DecodeBmpData(full.left(full.size() / 2 + 100), {}).image;
    ASSERT_EQ(cut.size(), QSize(2000, 2000));
    // Row 1999 is the bottom one and so the first stored. Its blue shows that the rows present
    // were really decoded.
    EXPECT_EQ(cut.pixel(1000, 1999), 0xff0000ffu);
    // The fill's colour is left open. It must not be the red of the earlier pictures, and it must
    // be the same wherever the lost rows are sampled.
    const QRgb fill = cut.pixel(0, 0);
    EXPECT_NE(fill, 0xffff0000u);
    // Stopping at row 900 stays about 100 rows clear of the place where the file was cut. The
    // steps of 7 and 13 sample 129 rows and 154 columns, enough to meet leftover pixels without
    // testing all of them.
    for (int y = 0; y < 900; y += 7)
        for (int x = 0; x < 2000; x += 13) ASSERT_EQ(cut.pixel(x, y), fill) << x << "," << y;
}

// Each decoder checks its clock where its work is: with no time at all
// every one of them stops and fails, whatever it had decoded.
struct Budget {
    const char* name;
    const char* fileName;
    std::function<QByteArray()> make;
};

void PrintTo(const Budget& c, std::ostream* os) { *os << c.name; }

class TimeBudget : public testing::TestWithParam<Budget> {};

TEST_P(TimeBudget, AnExhaustedBudgetStopsTheDecode) {
    TestFiles files;
    const QString path = files.Write(GetParam().fileName, GetParam().make());
    pp::DecodeRequest request{QSize(400, 300)};
    // Decoding first with the default budget shows that the file is good, so the failure that
    // follows can come only from the budget.
    ASSERT_NO_THROW(Decode(path, request));
    request.budgetMs = 0;
    // A picture cut short by the clock must not come back as a partial one, unlike a picture from
    // a truncated file.
    EXPECT_THROW(Decode(path, request), platform::Error);
}

// One row for each way of decoding, since each has its own loop to stop. Against the 400 x 300
// asked for, 800 x 600 is twice the size and 1600 x 1200 four times, while the icons of 64 and 300
// pixels already fit.
const Budget kBudgets[] = {
    {"jpegBaseline", "b.jpg",
     [] {
         return pm::Jpeg(pm::PhotoLike({800, 600}));
     }},
    {"jpegProgressive", "p.jpg",
     [] {
         return pm::Jpeg(pm::PhotoLike({800, 600}), {90, true});
     }},
    {"png", "a.png",
     [] {
         return pm::Png(pm::PhotoLike({800, 600}));
     }},
    {"pngReduced", "r.png",
     [] {
         return pm::Png(pm::PhotoLike({1600, 1200}));
     }},
    {"pngInterlaced", "i.png",
     [] {
         return pm::Png(pm::PhotoLike({800, 600}), {true});
     }},
    {"bmp", "a.bmp",
     [] {
         return pm::Bmp(pm::PhotoLike({800, 600}));
     }},
    {"icoBitmap", "b.ico",
     [] {
         // The flag false stores the icon as a bitmap and true in the next row stores it as a PNG,
         // so the two rows go through different decoding code.
         return pm::Ico({pm::PhotoLike({64, 64})}, false);
     }},
    {"icoPng", "p.ico",
     [] {
         return pm::Ico({pm::PhotoLike({300, 300})}, true);
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, TimeBudget, testing::ValuesIn(kBudgets),
                         [](const testing::TestParamInfo<Budget>& i) { return i.param.name; });

}  // namespace
