// The BMP reader against Qt's own, pixel for pixel, on bitmaps of every
// header, bit depth and compression written here: decoded whole, averaged
// down for a display, and in part at its own size; then broken and hostile
// bitmaps, which show as they did through Qt's reader or fail, within the
// bounds on memory and time.

#include "platform/pictures/decoders/BmpDecoder.h"
#include "ChildPeak.h"
#include "PictureMaker.h"
#include "TestFiles.h"
#include "platform/core/Error.h"
#include "platform/pictures/BoxReducer.h"
#include "platform/pictures/Scale.h"
#include "platform/pictures/decoders/QtReader.h"

#include <QtEndian>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace pp = platform::pictures;
namespace pm = picturemaker;

namespace {

// These values go into the header's compression field as they stand, so they must keep the numbers
// of the bitmap format. What a number means can depend on the header: the os2Huffman case uses
// kBitFields with a 64-byte header and 1 bit.
enum : quint32 { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

// How a bitmap is written.
struct Format {
    // Also the test's name in the instantiated suites and the key for Named(), so it must be
    // unique and made only of letters, digits and underscores.
    const char* name;
    int headerBytes = 40;  // 12, 40, 64, 108 or 124
    int bits = 24;
    quint32 compression = kRgb;
    bool topDown = false;
    int colours = 0;                 // palette entries; 0: all that the bits address
    // May exceed the palette: with 5 colours and 16 indices, a 4-bit bitmap has pixels that point
    // past its last entry.
    int indices = 0;                 // palette indices the pixels use; 0: the palette's
    // InfoHeader writes these into headers of 108 bytes or more whatever the compression, while
    // the pixels follow them only with kBitFields. So a kRgb format can declare an alpha mask that
    // differs from how its pixels were packed.
    std::array<quint32, 4> masks{};  // bit fields (red, green, blue, alpha)
};

// Found by GoogleTest through argument-dependent lookup; without it a failure would print the
// parameter as raw bytes.
void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

// Writes the low byte first on any host, as bitmaps store their numbers.
void Put16(QByteArray& b, quint16 v) {
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
void Put32(QByteArray& b, quint32 v) {
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

// Meaningful for palette depths only: StoredRow, RleRow and WriteBmp get here with at most 8 bits
// per pixel.
int PaletteSize(const Format& f) { return f.colours ? f.colours : 1 << f.bits; }
// 37 is odd, so the red values of all 256 possible entries differ and a wrongly read index shows
// as a wrong colour. Entry 1 is (37, 91, 202).
QRgb PaletteColour(int i) { return qRgb(i * 37 % 256, i * 91 % 256, 255 - i * 53 % 256); }

// Palette indices with runs and with changes at every pixel, for the
// run-length encoders' both modes.
int IndexAt(const Format& f, int x, int y) {
    // Two rows in three hold runs of four equal pixels, and each third row steps by 7 per pixel.
    // With n = 9, row 1 starts 1 1 1 1 2 and row 0 starts 0 7 5 3. The result must stay below 1 <<
    // bits, since the writers do not mask it.
    const int n = f.indices ? f.indices : PaletteSize(f);
    return (y % 3 ? x / 4 + y : x * 7 + y * 3) % n;
}

// Replaces the photo's alpha by one that varies with the position, 33 at (1, 2) for instance, so
// that alpha is tested from fully clear upwards. It reaches the file only where MasksOf gives an
// alpha mask and the pixel is wide enough to hold it.
QRgb ColourAt(const QImage& photo, int x, int y) {
    return (photo.pixel(x, y) & 0xffffff) | quint32((x * 7 + y * 13) % 256) << 24;
}

// A channel value of 8 bits put in a mask of any width.
quint32 Pack(quint32 mask, int value) {
    // An absent channel must leave here: the search for the lowest set bit below would never find
    // one and would shift by 32 or more, which is undefined.
    if (!mask) return 0;
    // The mask must be one unbroken group of bits. For 0x07e0 the loops find shift 5 and width 6,
    // so a value of 200 becomes 200 >> 2 = 50 and lands as 50 << 5 = 0x640.
    int shift = 0, width = 0;
    while (!(mask >> shift & 1)) ++shift;
    while (shift + width < 32 && mask >> (shift + width) & 1) ++width;
    // Narrow channels lose their low bits; wide ones get zeros below the value, so 200 in a 10-bit
    // channel is stored as 800.
    const quint32 v = width <= 8 ? quint32(value) >> (8 - width) : quint32(value) << (width - 8);
    return v << shift & mask;
}

// The masks the pixels are packed with, which need not be those in the header.
std::array<quint32, 4> MasksOf(const Format& f) {
    if (f.compression == kBitFields) return f.masks;
    if (f.bits == 16) return {0x7c00, 0x03e0, 0x001f, 0};
    // At 24 bits the alpha is packed too, but StoredRow writes only the low three bytes, so it
    // drops out. At 32 bits it is in the file even when no header field announces it, and a reader
    // that took it for alpha without being told would fail the comparison.
    return {0xff0000, 0xff00, 0xff, 0xff000000};  // the fourth byte written either way
}

// One uncompressed row, padded with zeros to a multiple of 4 bytes as the format requires: 61
// pixels at 24 bits take 183 bytes and are stored in 184.
QByteArray StoredRow(const Format& f, const QImage& photo, int y) {
    const int w = photo.width();
    QByteArray row;
    if (f.bits <= 8) {
        quint32 acc = 0;
        int filled = 0;
        for (int x = 0; x < w; ++x) {
            // The leftmost pixel ends up in the highest bits. An index wider than f.bits would
            // spill into the pixel before it.
            acc = acc << f.bits | quint32(IndexAt(f, x, y));
            // The depths used here, 1, 2, 4 and 8, divide 8, so the count hits 8 exactly and no
            // pixel straddles two bytes.
            if ((filled += f.bits) == 8) row.append(char(acc)), acc = 0, filled = 0;
        }
        // Moves a part-filled last byte up to the high bits: 61 pixels at 1 bit leave 5 bits over,
        // which are shifted left by 3.
        if (filled) row.append(char(acc << (8 - filled)));
    } else {
        const auto m = MasksOf(f);
        for (int x = 0; x < w; ++x) {
            const QRgb c = ColourAt(photo, x, y);
            const quint32 v = Pack(m[0], qRed(c)) | Pack(m[1], qGreen(c)) | Pack(m[2], qBlue(c)) |
                              Pack(m[3], qAlpha(c));
            for (int i = 0; i < f.bits / 8; ++i) row.append(char(v >> (8 * i)));
        }
    }
    while (row.size() % 4) row.append('\0');
    return row;
}

// One row of run-length data that paints every pixel: runs of equal
// pixels, and the others given one by one.
QByteArray RleRow(const Format& f, int width, int y) {
    const bool four = f.compression == kRle4;
    QByteArray out;
    // No step in the loop head: each branch moves x on by the pixels it wrote, at least one.
    for (int x = 0; x < width;) {
        // The count is a single byte, hence the limit of 255.
        int run = 1;
        while (x + run < width && run < 255 && IndexAt(f, x + run, y) == IndexAt(f, x, y)) ++run;
        // Counts the pixels from x that differ from their right neighbour; the last pixel of the
        // row counts as well. It is 0 whenever the run above is longer than 1.
        int single = 0;
        while (
            x + single < width && single < 254 &&
            (x + single + 1 >= width || IndexAt(f, x + single + 1, y) != IndexAt(f, x + single, y)))
            ++single;
        // After a zero byte the values 0, 1 and 2 are commands (end of line, end of bitmap,
        // delta), so a literal run must have at least 3 pixels. One or two single pixels are
        // written as runs of length 1 instead.
        if (run > 1 || single < 3) {
            const int v = IndexAt(f, x, y);
            // A 4-bit run alternates between the two halves of its byte, so both get the same
            // index: 5 is written as 0x55.
            out.append(char(run)).append(char(four ? v << 4 | v : v));
            x += run;
            continue;
        }
        out.append('\0').append(char(single));
        QByteArray data;
        for (int i = 0; i < single; ++i) {
            const int v = IndexAt(f, x + i, y);
            // At 4 bits, even positions open a byte with their high half and odd ones fill the low
            // half of that same byte.
            if (!four)
                data.append(char(v));
            else if (i % 2 == 0)
                data.append(char(v << 4));
            else
                data[data.size() - 1] = char(data.back() | v);
        }
        // Literal runs are padded to 16 bits, or the reader would take the next count from the
        // wrong byte. Five 4-bit pixels need 3 bytes and take 4.
        if (data.size() % 2) data.append('\0');
        out += data;
        x += single;
    }
    // The row carries no end marker; PixelData adds it, because the last row needs a different
    // one.
    return out;
}

QByteArray PixelData(const Format& f, const QImage& photo) {
    const int h = photo.height();
    QByteArray data;
    for (int i = 0; i < h; ++i) {
        // Bitmaps store the bottom row first unless they are marked top-down: of 43 rows, the
        // first one written is y = 42.
        const int y = f.topDown ? i : h - 1 - i;
        if (f.compression == kRle8 || f.compression == kRle4) {
            data += RleRow(f, photo.width(), y);
            // End of line after each row but the last, which gets end of bitmap. The explicit
            // lengths matter, since a literal starting with a zero byte would otherwise make an
            // empty array.
            data += i + 1 < h ? QByteArray("\0\0", 2) : QByteArray("\0\1", 2);
        } else {
            data += StoredRow(f, photo, y);
        }
    }
    return data;
}

QByteArray InfoHeader(const Format& f, QSize size, qint64 dataBytes) {
    QByteArray h;
    // A negative height marks a top-down bitmap. In the 12-byte header it is cut to 16 bits, so
    // -43 is stored as 0xffd5.
    const int height = f.topDown ? -size.height() : size.height();
    Put32(h, quint32(f.headerBytes));
    if (f.headerBytes == 12) {
        Put16(h, quint16(size.width()));
        Put16(h, quint16(height));
        Put16(h, 1);
        Put16(h, quint16(f.bits));
        return h;
    }
    Put32(h, quint32(size.width()));
    Put32(h, quint32(height));
    Put16(h, 1);
    Put16(h, quint16(f.bits));
    Put32(h, f.compression);
    Put32(h, quint32(dataBytes));
    Put32(h, 2835);
    Put32(h, 2835);
    // Zero stays zero here, which in a bitmap means the full palette for its depth.
    Put32(h, quint32(f.colours));
    Put32(h, 0);
    if (f.headerBytes >= 108) {
        for (quint32 m : f.masks) Put32(h, m);
        Put32(h, 0x73524742);  // "sRGB"
    }
    // Fills the header up to the length it declares: 24 zero bytes for a 64-byte header, none for
    // a 40-byte one. The fields above must not exceed headerBytes, or the count would be negative.
    h.append(QByteArray(f.headerBytes - h.size(), '\0'));
    return h;
}

// A bitmap of the photo in `format` (its palette formats ignore the photo).
QByteArray WriteBmp(const Format& f, const QImage& photo) {
    // Built first because the header and the file size both need its length.
    const QByteArray data = PixelData(f, photo);
    QByteArray extra;
    // Short headers have no room for masks, so red, green and blue follow the header, ahead of the
    // palette, and do not count in its declared size. Alpha is left out there.
    if (f.compression == kBitFields && f.headerBytes < 108)
        for (int i = 0; i < 3; ++i) Put32(extra, f.masks[i]);
    if (f.bits <= 8) {
        for (int i = 0; i < PaletteSize(f); ++i) {
            const QRgb c = PaletteColour(i);
            extra.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
            // Palette entries take 3 bytes after a 12-byte header and 4 after the longer ones.
            if (f.headerBytes != 12) extra.append('\0');
        }
    }
    const QByteArray info = InfoHeader(f, photo.size(), data.size());
    QByteArray file("BM");
    Put32(file, quint32(14 + info.size() + extra.size() + data.size()));
    Put32(file, 0);
    // The offset of the pixels, at byte 10 of the file, counts the 14 bytes of this file header
    // too. Cut and Rle8 read it back and WithOffset overwrites it, so it must stay at that place.
    Put32(file, quint32(14 + info.size() + extra.size()));
    return file + info + extra + data;
}

// Awkward on purpose for the row code: 61 pixels leave part-filled bytes at 1 and 4 bits and need
// padding at 24, and neither side divides by the reduction factor of 3.
const QSize kSize(61, 43);

QImage Photo() {
    static const QImage kPhoto = pm::PhotoLike(kSize);
    return kPhoto;
}

// What Qt's reader makes of the file, in the decoders' display formats.
QImage QtDecode(const QByteArray& bmp) {
    // The format is named so that Qt does not guess it from the content. A file it cannot read
    // gives a null image, which stays null through the conversion.
    const QImage q = QImage::fromData(bmp, "BMP");
    return q.convertToFormat(q.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                 : QImage::Format_RGB32);
}

// Through memory and through a file, which must agree.
pp::Decoded Decode(const QByteArray& bmp, const pp::DecodeRequest& request) {
    // If this throws, the error leaves at once and the file is never tried, so failing bitmaps are
    // tested through memory only.
    pp::Decoded fromMemory = pp::DecodeBmpData(bmp, request);
    TestFiles files;
    const pp::Decoded fromFile = pp::DecodeBmp(files.Write("a.bmp", bmp), request);
    EXPECT_EQ(fromFile.image, fromMemory.image);
    EXPECT_EQ(fromFile.part, fromMemory.part);
    return fromMemory;
}

std::array<quint32, 4> Masks(quint32 r, quint32 g, quint32 b, quint32 a) { return {r, g, b, a}; }

// Values are positional and follow the order of Format's fields, so a new field belongs at the end
// of the struct or every row here needs a look.
const Format kFormats[] = {
    {"core12_1bit", 12, 1},
    {"core12_4bit", 12, 4},
    {"core12_8bit", 12, 8},
    {"core12_24bit", 12, 24},
    {"core12_24bitTopDown", 12, 24, kRgb, true},
    {"info40_1bit", 40, 1},
    {"info40_1bitOneColour", 40, 1, kRgb, false, 1, 2},
    {"info40_4bit", 40, 4},
    {"info40_4bitIndicesPastPalette", 40, 4, kRgb, false, 5, 16},
    {"info40_8bit", 40, 8},
    {"info40_8bitIndicesPastPalette", 40, 8, kRgb, false, 20, 40},
    {"info40_8bitTopDown", 40, 8, kRgb, true},
    {"info40_rle4", 40, 4, kRle4, false, 9},
    {"info40_rle8", 40, 8, kRle8, false, 30},
    {"info40_rle8TopDown", 40, 8, kRle8, true, 30},
    {"info40_16bit555", 40, 16},
    {"info40_16bit565", 40, 16, kBitFields, false, 0, 0, Masks(0xf800, 0x07e0, 0x001f, 0)},
    {"info40_24bit", 40, 24},
    {"info40_24bitTopDown", 40, 24, kRgb, true},
    {"info40_32bitFourthByteIgnored", 40, 32},
    {"info40_32bitFieldsBgr", 40, 32, kBitFields, false, 0, 0, Masks(0xff, 0xff00, 0xff0000, 0)},
    {"info40_32bitFieldsWiderThan8", 40, 32, kBitFields, false, 0, 0,
     Masks(0x3ff00000, 0xffc00, 0x3ff, 0)},
    {"info64_8bit", 64, 8},
    {"v4_32bitFieldsAlpha", 108, 32, kBitFields, false, 0, 0,
     Masks(0xff0000, 0xff00, 0xff, 0xff000000)},
    {"v4_16bitFields4444", 108, 16, kBitFields, false, 0, 0, Masks(0xf00, 0xf0, 0xf, 0xf000)},
    {"v5_32bitRgbAlphaMask", 124, 32, kRgb, false, 0, 0, Masks(0, 0, 0, 0xff000000)},
    {"v5_32bitRgbOtherAlphaMask", 124, 32, kRgb, false, 0, 0, Masks(0, 0, 0, 0x0f000000)},
    {"v5_32bitFieldsAlphaTopDown", 124, 32, kBitFields, true, 0, 0,
     Masks(0xff, 0xff00, 0xff0000, 0xff000000)},
    {"v5_8bit", 124, 8, kRgb, false, 200},
};

const Format& Named(const char* name) {
    for (const Format& f : kFormats)
        if (std::strcmp(f.name, name) == 0) return f;
    // A mistyped name fails the test that asked for it instead of testing some other format.
    throw std::logic_error(name);
}

testing::AssertionResult SamePixels(const QImage& a, const QImage& b) {
    // The formats must match too, so a picture that wrongly gained or lost its alpha channel fails
    // even if its colours agree. Two null images count as the same.
    if (a.size() != b.size() || a.format() != b.format())
        return testing::AssertionFailure()
               << "size or format differs: " << a.size() << " " << a.format() << " against "
               << b.size() << " " << b.format();
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return testing::AssertionFailure() << "at " << x << "," << y << ": " << std::hex
                                                   << a.pixel(x, y) << " against " << b.pixel(x, y);
    return testing::AssertionSuccess();
}

// Our block averages of a picture decoded whole.
QImage Reduced(const QImage& whole, int k) {
    // The reducer is fed bytes in the order red, green, blue, alpha, so the decoded picture is
    // converted from its premultiplied or RGB32 form first.
    const QImage rgba = whole.convertToFormat(QImage::Format_RGBA8888);
    pp::BoxReducer reducer(whole.width(), whole.height(), k, whole.hasAlphaChannel());
    // Every row goes in once, from the top, before the result is taken.
    for (int y = 0; y < whole.height(); ++y) reducer.AddRow(rgba.constScanLine(y));
    return reducer.Take();
}

class BmpFormats : public testing::TestWithParam<Format> {
protected:
    // Must be declared before qt_, whose initialiser reads it: members are initialised in order of
    // declaration.
    const QByteArray bmp_ = WriteBmp(GetParam(), Photo());
    const QImage qt_ = QtDecode(bmp_);
    // A fatal failure here skips the test body, so a null reference picture is never compared.
    void SetUp() override { ASSERT_FALSE(qt_.isNull()) << "Qt's reader cannot read the file"; }
};

TEST_P(BmpFormats, WholeAsQtsReaderDrawsIt) {
    const pp::Decoded d = Decode(bmp_, {});
    EXPECT_EQ(d.size, kSize);
    EXPECT_TRUE(d.part.isEmpty());
    EXPECT_TRUE(SamePixels(d.image, qt_));
}

TEST_P(BmpFormats, ReducedAsTheBlockAveragesOfQtsDecode) {
    const QSize display(kSize / 3);
    // QSize division rounds, so the display is 20 x 14; the factor is asserted so that the test
    // cannot quietly compare unreduced pictures.
    const int k = pp::ChooseBoxFactor(kSize, display);
    ASSERT_EQ(k, 3);
    const pp::Decoded d = Decode(bmp_, {display});
    EXPECT_EQ(d.size, kSize);
    EXPECT_TRUE(SamePixels(d.image, Reduced(qt_, k)));
}

TEST_P(BmpFormats, ARegionAsTheWholeCropped) {
    pp::DecodeRequest request;
    // Starts inside a byte at 1 and 4 bits: at 4 bits, x = 7 is the low half of the row's fourth
    // byte. In a bottom-up file, rows 5 to 21 are stored as rows 37 down to 21.
    request.region = QRect(7, 5, 31, 17);
    const pp::Decoded d = Decode(bmp_, request);
    EXPECT_EQ(d.size, kSize);
    EXPECT_EQ(d.part, request.region);
    EXPECT_TRUE(SamePixels(d.image, qt_.copy(request.region)));
}

TEST_P(BmpFormats, OnlyTheSizeFromTheHeader) {
    pp::DecodeRequest request;
    request.sizeOnly = true;
    const pp::Decoded d = Decode(bmp_, request);
    EXPECT_EQ(d.size, kSize);
    EXPECT_TRUE(d.image.isNull());
}

INSTANTIATE_TEST_SUITE_P(Table, BmpFormats, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<Format>& i) { return i.param.name; });

TEST(BmpPlacement, AtItsOwnSizeOnlyWhatTheClientShows) {
    const QByteArray bmp = WriteBmp(Named("info40_24bit"), Photo());
    pp::DecodeRequest request;
    // Without a fit the picture keeps its own size, so a 20 x 30 client shows only the top left
    // corner and only that is decoded.
    request.placement = pp::Placement{QSize(20, 30)};
    const pp::Decoded d = Decode(bmp, request);
    EXPECT_EQ(d.part, QRect(0, 0, 20, 30));
    EXPECT_TRUE(SamePixels(d.image, QtDecode(bmp).copy(0, 0, 20, 30)));
}

TEST(BmpPlacement, FittedReducedForTheRectangleItIsDrawnIn) {
    const QByteArray bmp = WriteBmp(Named("info40_24bit"), Photo());
    pp::DecodeRequest request;
    request.placement = pp::Placement{QSize(15, 15), pp::Fit::StretchProportionally};
    // Resolve turns the placement into the largest size the picture is drawn at, and the expected
    // factor is derived from that rather than written down. Only sizes are checked here, not
    // pixels.
    const int k = pp::ChooseBoxFactor(kSize, pp::Resolve(request, kSize).maxDisplay);
    ASSERT_GT(k, 1);
    const pp::Decoded d = Decode(bmp, request);
    EXPECT_TRUE(d.part.isEmpty());
    EXPECT_EQ(d.image.size(), pp::BoxReducedSize(kSize, k));
}

// --- broken files ------------------------------------------------------

// What the program showed before: Qt's reader into a picture filled first.
std::optional<QImage> Before(const QByteArray& bmp) {
    try {
        return pp::ReadWithQt(bmp, "bmp", false, {}).image;
    } catch (const platform::Error&) {
        // No value means the reader refused the file. Other exceptions are not caught, so they
        // fail the test.
        return std::nullopt;
    }
}

std::optional<QImage> Now(const QByteArray& bmp) {
    try {
        return Decode(bmp, {}).image;
    } catch (const platform::Error& e) {
        // A refusal must also say something: an error with an empty message fails the test even
        // where failing is expected.
        EXPECT_FALSE(e.Message().isEmpty());
        return std::nullopt;
    }
}

QByteArray Cut(const Format& f, double fraction) {
    const QByteArray bmp = WriteBmp(f, Photo());
    const qsizetype pixels = qFromLittleEndian<quint32>(bmp.constData() + 10);
    // The fraction applies to the pixel data alone; headers and palette stay whole. At 24 bits,
    // 0.55 of 7912 bytes keeps 4351: 23 full rows of 184 bytes, then 39 pixels and 2 bytes of the
    // next row up.
    return bmp.left(pixels + qsizetype((bmp.size() - pixels) * fraction));
}

QByteArray WithOffset(quint32 offset) {
    QByteArray bmp = WriteBmp(Named("info40_8bit"), Photo());
    qToLittleEndian(offset, bmp.data() + 10);
    return bmp;
}

// 8-bit run-length pixels for a 4 x 3 picture of 4 colours.
QByteArray Rle8(const QByteArray& data) {
    // Four palette entries, so the run data passed in should use indices 0 to 3 unless it means to
    // go past the palette.
    Format f{"rle", 40, 8, kRle8, false, 4};
    // Only the size of this unfilled image matters, as palette formats take no colours from it.
    // Its encoded pixels are cut off below and replaced by the caller's bytes.
    QByteArray bmp = WriteBmp(f, QImage(4, 3, QImage::Format_RGB32));
    const qsizetype pixels = qFromLittleEndian<quint32>(bmp.constData() + 10);
    return bmp.left(pixels) + data;
}

struct Broken {
    const char* name;
    // A function, so that each bitmap is built when its test runs and not while the table is
    // initialised.
    std::function<QByteArray()> make;
};

void PrintTo(const Broken& c, std::ostream* os) { *os << c.name; }

class BmpBroken : public testing::TestWithParam<Broken> {};

TEST_P(BmpBroken, ShowsAsBeforeOrFailsAsBefore) {
    const QByteArray bmp = GetParam().make();
    const std::optional<QImage> before = Before(bmp), now = Now(bmp);
    // Fatal, because the pixel comparison below may look into both pictures only if both exist.
    ASSERT_EQ(now.has_value(), before.has_value()) << (before ? "it showed before" : "it failed");
    if (now) {
        EXPECT_TRUE(SamePixels(*now, *before));
    }
}

// Reduced for a display, the rows a file lacks are averaged in as the fill
// they show as; a file that fails fails for a display too.
TEST_P(BmpBroken, ReducedAsTheBlockAveragesOfBeforeOrFails) {
    const QByteArray bmp = GetParam().make();
    const std::optional<QImage> before = Before(bmp);
    if (!before) {
        EXPECT_THROW(Decode(bmp, {QSize(20, 14)}), platform::Error);
        return;
    }
    // The 4 x 3 run-length pictures become 1 x 1 here; the lower bound keeps a smaller picture
    // from asking for an empty display.
    const QSize display = (before->size() / 3).expandedTo(QSize(1, 1));
    const int k = pp::ChooseBoxFactor(before->size(), display);
    ASSERT_GT(k, 1);
    EXPECT_TRUE(SamePixels(Decode(bmp, {display}).image, Reduced(*before, k)));
}

// Run data is given with explicit lengths because it holds zero bytes. In it, a zero followed by 2
// is a delta whose next two bytes move right and up: rleDeltaPastThePicture jumps by 255 each way
// in a 4 x 3 picture, and rleEndsEarly leaves a run standing after its end marker.
const Broken kBroken[] = {
    {"cut24bitMidRow", [] { return Cut(Named("info40_24bit"), 0.55); }},
    {"cut16bitMidRow", [] { return Cut(Named("info40_16bit555"), 0.55); }},
    {"cut32bitMidRow", [] { return Cut(Named("info40_32bitFourthByteIgnored"), 0.3); }},
    {"cut8bitMidRowKeepsItsBytes", [] { return Cut(Named("info40_8bit"), 0.55); }},
    {"cut4bitMidRow", [] { return Cut(Named("info40_4bit"), 0.55); }},
    {"cut1bitMidRowKeepsItsBytes", [] { return Cut(Named("info40_1bit"), 0.55); }},
    {"cutCore12", [] { return Cut(Named("core12_24bit"), 0.7); }},
    {"cutRle8", [] { return Cut(Named("info40_rle8"), 0.5); }},
    // Not where Qt's reader drew the last pixel of a cut run from memory it
    // never wrote.
    {"cutRle4", [] { return Cut(Named("info40_rle4"), 0.6); }},
    {"cutRle8InAnAbsoluteRun", [] { return Rle8(QByteArray("\0\5\1\2", 4)); }},
    {"cutInThePalette", [] { return WriteBmp(Named("info40_8bit"), Photo()).left(14 + 40 + 100); }},
    {"endsWithThePalette",
     [] { return WriteBmp(Named("info40_8bit"), Photo()).left(14 + 40 + 1024); }},
    {"endsWithTheHeader", [] { return WriteBmp(Named("info40_24bit"), Photo()).left(14 + 40); }},
    {"cutInTheHeader",
     [] { return WriteBmp(Named("v5_32bitRgbAlphaMask"), Photo()).left(14 + 100); }},
    {"offsetPastTheEnd", [] { return WithOffset(0x7fffffff); }},
    {"offsetInsideTheHeaders", [] { return WithOffset(20); }},
    {"paletteTooLarge",
     [] {
         QByteArray bmp = WriteBmp(Named("info40_8bit"), Photo());
         // Byte 32 of the info header is the colour count; 257 is one more than 8 bits can
         // address.
         qToLittleEndian<quint32>(257, bmp.data() + 14 + 32);
         return bmp;
     }},
    {"rleDeltaPastThePicture",
     [] { return Rle8(QByteArray("\1\1\0\2\xff\xff\1\2\0\0\1\3\0\1", 14)); }},
    {"rleEndsEarly", [] { return Rle8(QByteArray("\2\1\0\1\3\3", 6)); }},
    {"rleEndOfLineEarly", [] { return Rle8(QByteArray("\1\2\0\0\2\3\0\0\1\1", 10)); }},
    {"jpegInside",
     [] {
         QByteArray bmp = WriteBmp(Named("info40_24bit"), Photo());
         // Byte 16 of the info header is the compression; 4 announces an embedded JPEG, though
         // plain rows follow.
         qToLittleEndian<quint32>(4, bmp.data() + 14 + 16);
         return bmp;
     }},
    {"pngInside",
     [] {
         QByteArray bmp = WriteBmp(Named("info40_24bit"), Photo());
         qToLittleEndian<quint32>(5, bmp.data() + 14 + 16);
         return bmp;
     }},
    {"os2Huffman",
     [] {
         return WriteBmp({"huffman", 64, 1, kBitFields}, Photo());
     }},
    {"bitFieldsAt24Bits",
     [] {
         return WriteBmp({"24bf", 40, 24, kBitFields}, Photo());
     }},
    {"twoBits",
     [] {
         // The palette has 4 entries at this depth, and the unfilled image again lends only its
         // size.
         return WriteBmp({"2", 40, 2}, QImage(8, 8, QImage::Format_RGB32));
     }},
    {"header56Bytes",
     [] {
         return WriteBmp({"v3", 56, 24}, Photo());
     }},
    {"moreThanQtsPixels", [] { return pm::BmpClaiming(16384, 16385); }},
};

INSTANTIATE_TEST_SUITE_P(Table, BmpBroken, testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<Broken>& i) { return i.param.name; });

// Qt's reader let a run past the end of its row spill into the row below
// (the one decoded before); here it stops at the row's end.
TEST(BmpRuns, ARunPastItsRowStopsAtTheRowsEnd) {
    // Rows of 1s, 2s and 3s from the bottom up.
    const QImage exact = Decode(Rle8(QByteArray("\4\1\0\0\4\2\0\0\4\3\0\1", 12)), {}).image;
    // The first row in the data is the bottom one, so the 1s are found at y = 2 and the 3s at y =
    // 0.
    EXPECT_EQ(exact.pixel(0, 2), PaletteColour(1));
    EXPECT_EQ(exact.pixel(3, 1), PaletteColour(2));
    EXPECT_EQ(exact.pixel(2, 0), PaletteColour(3));
    // A run of 12 in a row of 4 pixels: the 8 too many must not reach another row.
    const QByteArray longRun("\4\1\0\0\x0c\2\0\0\4\3\0\1", 12);
    // Six literal pixels where four fit. The two left over must still be read past, or the end of
    // line after them would be missed.
    const QByteArray longAbsolute("\4\1\0\0\0\6\2\2\2\2\2\2\0\0\4\3\0\1", 18);
    EXPECT_TRUE(SamePixels(Decode(Rle8(longRun), {}).image, exact));
    EXPECT_TRUE(SamePixels(Decode(Rle8(longAbsolute), {}).image, exact));
}

// --- bounds ----------------------------------------------------------------

QByteArray Gradient24(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
    }
    return pm::Bmp(image);
}

struct Peak {
    const char* name;
    std::function<QByteArray()> make;
    pp::DecodeRequest request;
    QSize expected;  // the decoded picture's size
    qint64 maxExtraBytes;
};

void PrintTo(const Peak& c, std::ostream* os) { *os << c.name; }

class BmpPeak : public testing::TestWithParam<Peak> {};

// Decoded in a child process from a file: the picture decoded and a few
// rows, never the whole picture at full size nor the file.
TEST_P(BmpPeak, HoldsOnlyWhatShows) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's quarantine keeps every freed buffer (a band's
    // averages, once a band) resident: the peak is the sanitizer's.
    GTEST_SKIP() << "peaks are measured without the address sanitizer";
#endif
    TestFiles files;
    // The bitmap is built and written in the parent, so the child's work is the decoding alone.
    const QString path = files.Write("a.bmp", GetParam().make());
    // The exit code tells the outcomes apart: 0 for the expected size, 1 for a decoder error, 2
    // for a picture of another size.
    const ChildResult r = RunInChild([&] {
        try {
            return pp::DecodeBmp(path, GetParam().request).image.size() == GetParam().expected ? 0
                                                                                               : 2;
        } catch (const platform::Error&) {
            return 1;
        }
    });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0);
    EXPECT_LT(r.extraBytes, GetParam().maxExtraBytes) << (r.extraBytes >> 20) << " MB";
}

pp::DecodeRequest RegionRequest(QRect region) {
    pp::DecodeRequest r;
    r.region = region;
    return r;
}

// 4000 x 3000 at 24 bits: 36 MB of file, 48 MB decoded whole.
const Peak kPeaks[] = {
    {"fitted",
     [] {
         // Reduced by 2 the picture takes 2000 x 1500 x 4 bytes, about 11.4 MB, which leaves some
         // 12 MB of the limit for working memory.
         return Gradient24({4000, 3000});
     },
     {QSize(1920, 1080)},
     {2000, 1500},
     24LL << 20},
    {"region",
     [] {
         // The region takes 1920 x 1080 x 4 bytes, about 7.9 MB, under a limit of 20 MB that the
         // 36 MB file could not fit in.
         return Gradient24({4000, 3000});
     },
     RegionRequest({0, 0, 1920, 1080}),
     {1920, 1080},
     20LL << 20},
    {"rleGiantForTheScreen",
     [] { return pm::RleBmpClaiming(12000, 12000); },
     {QSize(1920, 1080)},
     {2000, 2000},
     32LL << 20},
};

INSTANTIATE_TEST_SUITE_P(Table, BmpPeak, testing::ValuesIn(kPeaks),
                         [](const testing::TestParamInfo<Peak>& i) { return i.param.name; });

TEST(BmpBounds, AboveOurBoundAtItsOwnSizeShowsReduced) {
    pp::DecodeRequest request;
    // Halving each side gives 600 x 600 x 4 bytes, 1.4 MB, which fits. The decoder reduces here
    // without being given a display, and still reports the full size.
    request.maxBytes = 4 << 20;  // 1200 x 1200 x 4 bytes is 5.5 MB
    const pp::Decoded d = pp::DecodeBmpData(pm::RleBmpClaiming(1200, 1200), request);
    EXPECT_EQ(d.size, QSize(1200, 1200));
    EXPECT_EQ(d.image.size(), QSize(600, 600));
}

TEST(BmpBounds, MoreSourcePixelsThanAllowedFail) {
    pp::DecodeRequest request;
    // The photo has 61 x 43 = 2623 pixels.
    request.maxSourcePixels = 1000;
    EXPECT_THROW(pp::DecodeBmpData(WriteBmp(Named("info40_24bit"), Photo()), request),
                 platform::Error);
}

// Every way through the reader checks the clock.
TEST(BmpBounds, AnExhaustedBudgetStops) {
    pp::DecodeRequest reduced{QSize(20, 14)};
    pp::DecodeRequest region = RegionRequest({5, 5, 10, 10});
    // Whole, reduced and region requests, each on run-length and on plain rows: six combinations,
    // so that a decoding loop without a check of the clock shows up.
    for (const pp::DecodeRequest& base : {pp::DecodeRequest{}, reduced, region}) {
        for (const char* format : {"info40_rle8", "info40_24bit"}) {
            const QByteArray bmp = WriteBmp(Named(format), Photo());
            pp::DecodeRequest request = base;
            // Shows that the request works with its default budget, so the error below can only
            // come from setting the budget to zero.
            ASSERT_NO_THROW(pp::DecodeBmpData(bmp, request));
            request.budgetMs = 0;
            EXPECT_THROW(pp::DecodeBmpData(bmp, request), platform::Error) << format;
        }
    }
}

}  // namespace
