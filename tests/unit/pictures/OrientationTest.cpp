/*
 * Checks how a photo's stored orientation is read from Exif bytes, applied to the image, and used
 * to map an upright rectangle back to stored pixels. Exif() builds the bytes for most rows of the
 * first table. The Turn table pins ApplyOrientation by fixed corner positions; StoredRectTable
 * then takes ApplyOrientation as its reference, so look at a Turn failure first.
 */
#include "platform/pictures/Orientation.h"

#include <gtest/gtest.h>

namespace pp = platform::pictures;

namespace {

// Writes a six-byte prefix, an eight-byte TIFF header and a directory with one entry, 32 bytes in
// all (6 + 8 + 2 + 12 + 4). A cut of zero or more keeps that many leading bytes; a negative one
// keeps everything.
QByteArray Exif(bool bigEndian, quint16 tag, quint16 type, quint16 value, int cut = -1) {
    QByteArray b("Exif\0\0", 6);
    auto u16 = [&](quint16 v) {
        if (bigEndian)
            b.append(char(v >> 8)).append(char(v));
        else
            b.append(char(v)).append(char(v >> 8));
    };
    auto u32 = [&](quint32 v) {
        if (bigEndian) {
            u16(quint16(v >> 16));
            u16(quint16(v));
        } else {
            u16(quint16(v));
            u16(quint16(v >> 16));
        }
    };
    b.append(bigEndian ? "MM" : "II");
    u16(42);
    u32(8);
    u16(1);
    u16(tag);
    u16(type);
    u32(1);
    // A 16-bit value fills the first two bytes of the four-byte field in either byte order, so the
    // padding comes after it.
    u16(value);
    u16(0);
    u32(0);
    return cut < 0 ? b : b.left(cut);
}

struct ExifCase {
    const char* name;
    QByteArray app1;
    int orientation;
};

void PrintTo(const ExifCase& c, std::ostream* os) { *os << c.name; }

class ExifTable : public testing::TestWithParam<ExifCase> {};

TEST_P(ExifTable, ReadsOrientation) {
    EXPECT_EQ(pp::ExifOrientation(GetParam().app1), GetParam().orientation);
}

// Rows without a readable value from 1 to 8 expect 1. The cut row keeps 22 bytes, which ends the
// data halfway through the entry's count. The names go into the test names, so they must be unique
// and plain letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, ExifTable,
    testing::Values(ExifCase{"bigEndian6", Exif(true, 0x0112, 3, 6), 6},
                    ExifCase{"littleEndian8", Exif(false, 0x0112, 3, 8), 8},
                    ExifCase{"littleEndian3", Exif(false, 0x0112, 3, 3), 3},
                    ExifCase{"otherTagOnly", Exif(true, 0x010F, 3, 6), 1},
                    ExifCase{"outOfRange", Exif(true, 0x0112, 3, 9), 1},
                    ExifCase{"zero", Exif(true, 0x0112, 3, 0), 1},
                    ExifCase{"wrongType", Exif(true, 0x0112, 4, 6), 1},
                    ExifCase{"cutInEntry", Exif(true, 0x0112, 3, 6, 6 + 8 + 2 + 6), 1},
                    ExifCase{"notExif", QByteArray("http://ns.adobe.com/xap/1.0/\0", 29), 1},
                    ExifCase{"badByteOrder", QByteArray("Exif\0\0XX\0\x2a\0\0\0\x08", 14), 1},
                    ExifCase{"empty", QByteArray(), 1}),
    [](const testing::TestParamInfo<ExifCase>& i) { return i.param.name; });

// A 3 x 2 picture with distinct corners; where each stored corner lands in
// the upright picture is the definition of the orientation.
struct TurnCase {
    int orientation;
    QSize upright;
    QPoint storedTopLeft, storedTopRight;  // their places in the upright picture
};

void PrintTo(const TurnCase& c, std::ostream* os) { *os << "orientation " << c.orientation; }

class Turn : public testing::TestWithParam<TurnCase> {};

TEST_P(Turn, PutsCornersWhereExifSays) {
    QImage stored(3, 2, QImage::Format_RGB32);
    stored.fill(0xff000000);
    stored.setPixel(0, 0, 0xffff0000);  // top-left red
    stored.setPixel(2, 0, 0xff00ff00);  // top-right green
    const TurnCase& c = GetParam();
    const QImage upright = pp::ApplyOrientation(stored, c.orientation);
    // A wrong size has to stop the test, as the corner positions below could then lie outside the
    // image.
    ASSERT_EQ(upright.size(), c.upright);
    EXPECT_EQ(pp::UprightSize(stored.size(), c.orientation), c.upright);
    EXPECT_EQ(upright.pixel(c.storedTopLeft), 0xffff0000u);
    EXPECT_EQ(upright.pixel(c.storedTopRight), 0xff00ff00u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Turn,
    testing::Values(TurnCase{1, {3, 2}, {0, 0}, {2, 0}},
                    TurnCase{2, {3, 2}, {2, 0}, {0, 0}},    // mirrored left to right
                    TurnCase{3, {3, 2}, {2, 1}, {0, 1}},    // half turn
                    TurnCase{4, {3, 2}, {0, 1}, {2, 1}},    // mirrored top to bottom
                    TurnCase{5, {2, 3}, {0, 0}, {0, 2}},    // transposed
                    TurnCase{6, {2, 3}, {1, 0}, {1, 2}},    // a quarter turn clockwise
                    TurnCase{7, {2, 3}, {1, 2}, {1, 0}},    // transversed
                    TurnCase{8, {2, 3}, {0, 2}, {0, 0}}));  // a quarter turn anticlockwise

class StoredRectTable : public testing::TestWithParam<int> {};

TEST_P(StoredRectTable, TurnedUprightIsThatPartOfTheUprightPicture) {
    // Every pixel distinct, sizes and rectangle off-centre in both axes.
    QImage stored(7, 5, QImage::Format_RGB32);
    // The largest channel values are 6 * 30 = 180 and 4 * 50 = 200, so nothing wraps at 256.
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width(); ++x) stored.setPixel(x, y, qRgb(x * 30, y * 50, 0));
    const int orientation = GetParam();
    const QImage upright = pp::ApplyOrientation(stored, orientation);
    // Each part fits into 5 x 5, so it lies inside the upright picture whether that is 7 x 5 or 5
    // x 7.
    for (const QRect part : {QRect(1, 2, 3, 2), QRect(0, 0, 1, 1), QRect(1, 1, 4, 3)}) {
        // For orientation 6, upright (X, Y) comes from stored (Y, 4 - X), so the part at 1,2 sized
        // 3 x 2 is the stored rectangle at 2,1 sized 2 x 3.
        const QRect inStored = pp::StoredRect(part, stored.size(), orientation);
        ASSERT_TRUE(stored.rect().contains(inStored)) << inStored.x() << "," << inStored.y();
        EXPECT_EQ(pp::ApplyOrientation(stored.copy(inStored), orientation), upright.copy(part))
            << "part at " << part.x() << "," << part.y();
    }
}

INSTANTIATE_TEST_SUITE_P(Orientations, StoredRectTable, testing::Range(1, 9));

}  // namespace
