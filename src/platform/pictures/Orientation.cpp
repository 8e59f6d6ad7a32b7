/*
 * Finds the orientation in EXIF data and maps pixels, sizes and rectangles between the stored and
 * the upright picture. ExifOrientation walks the first TIFF directory through a bounds-checked
 * reader and falls back to 1, which changes nothing. ApplyOrientation and StoredRect must agree
 * case by case, or a part decoded alone would show the wrong pixels.
 */
#include "Orientation.h"

#include <QTransform>

namespace platform::pictures {

namespace {

// Reads TIFF integers in the byte order the header names, refusing any read
// past the end.
class TiffReader {
public:
    TiffReader(const uchar* data, qsizetype size, bool bigEndian)
        : data_(data), size_(size), bigEndian_(bigEndian) {}

    // The bytes 01 12 give 0x0112 in big-endian order and 0x1201 in little-endian order. On
    // failure `out` is left as it was.
    bool U16(qsizetype at, quint32* out) const {
        if (at < 0 || at + 2 > size_) return false;
        *out = bigEndian_ ? (quint32(data_[at]) << 8) | data_[at + 1]
                          : (quint32(data_[at + 1]) << 8) | data_[at];
        return true;
    }
    bool U32(qsizetype at, quint32* out) const {
        quint32 a, b;
        if (!U16(at, &a) || !U16(at + 2, &b)) return false;
        *out = bigEndian_ ? (a << 16) | b : (b << 16) | a;
        return true;
    }

private:
    const uchar* data_;
    qsizetype size_;
    bool bigEndian_;
};

constexpr quint32 kOrientationTag = 0x0112;
constexpr quint32 kTypeShort = 3;

}  // namespace

int ExifOrientation(const QByteArray& app1) {
    static const char kExif[] = {'E', 'x', 'i', 'f', 0, 0};
    // Six bytes of prefix and eight of TIFF header are the least needed, so the byte order letters
    // can be read directly below.
    if (app1.size() < 6 + 8 || !app1.startsWith(QByteArray(kExif, 6))) return 1;
    const auto* tiff = reinterpret_cast<const uchar*>(app1.constData()) + 6;
    const qsizetype size = app1.size() - 6;
    bool bigEndian;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else if (tiff[0] == 'I' && tiff[1] == 'I')
        bigEndian = false;
    else
        return 1;
    const TiffReader r(tiff, size, bigEndian);
    quint32 magic, ifd, count;
    // Offsets in TIFF count from its own header, not from the start of the payload, which is why
    // the reader begins past the prefix.
    if (!r.U16(2, &magic) || magic != 42 || !r.U32(4, &ifd) || !r.U16(ifd, &count)) return 1;
    for (quint32 i = 0; i < count; ++i) {
        // A directory is a 2-byte count followed by 12-byte entries: with the directory at 8,
        // entry 2 starts at 8 + 2 + 24 = 34.
        const qsizetype entry = qsizetype(ifd) + 2 + 12 * qsizetype(i);
        quint32 tag, type, n, value;
        if (!r.U16(entry, &tag) || !r.U16(entry + 2, &type) || !r.U32(entry + 4, &n)) return 1;
        if (tag != kOrientationTag) continue;
        // A single SHORT is stored in the entry itself, in the first two bytes of its value field
        // at offset 8.
        if (type != kTypeShort || n < 1 || !r.U16(entry + 8, &value)) return 1;
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

bool SwapsAxes(int orientation) { return orientation >= 5 && orientation <= 8; }

QSize UprightSize(QSize stored, int orientation) {
    return SwapsAxes(orientation) ? stored.transposed() : stored;
}

QImage ApplyOrientation(const QImage& stored, int orientation) {
    // Rotations by quarter turns take Qt's exact, fast paths.
    switch (orientation) {
    case 2: return stored.mirrored(true, false);
    case 3: return stored.transformed(QTransform().rotate(180));
    case 4: return stored.mirrored(false, true);
    // Mirroring comes before the turn; together they swap x and y. The other order would give
    // orientation 7.
    case 5: return stored.mirrored(true, false).transformed(QTransform().rotate(270));
    case 6: return stored.transformed(QTransform().rotate(90));
    case 7: return stored.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8: return stored.transformed(QTransform().rotate(270));
    default: return stored;
    }
}

// Expects `upright` to lie inside the upright picture. For orientation 6 and a stored size of
// 4000x3000, the upright part at (100, 200) of 300x400 comes from (200, 3000 - 100 - 300 = 2600),
// of 400x300.
QRect StoredRect(QRect upright, QSize stored, int orientation) {
    const int x = upright.x(), y = upright.y(), w = upright.width(), h = upright.height();
    // The mirrored orientations count from the stored right or bottom edge;
    // 5..8 swap the axes first.
    const int fromRight = stored.width() - x - w, fromBottom = stored.height() - y - h;
    const int fromRightSwapped = stored.width() - y - h;
    const int fromBottomSwapped = stored.height() - x - w;
    switch (orientation) {
    case 2: return {fromRight, y, w, h};
    case 3: return {fromRight, fromBottom, w, h};
    case 4: return {x, fromBottom, w, h};
    case 5: return {y, x, h, w};
    case 6: return {y, fromBottomSwapped, h, w};
    case 7: return {fromRightSwapped, fromBottomSwapped, h, w};
    case 8: return {fromRightSwapped, x, h, w};
    default: return upright;
    }
}

}  // namespace platform::pictures
