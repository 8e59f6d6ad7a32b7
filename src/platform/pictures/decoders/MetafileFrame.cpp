/*
 * Takes a metafile's size in pixels from fixed fields at the front of its bytes, without reading
 * any drawing record. ReadFrame picks the reader by kind, and each reader checks length and
 * signature before it touches a coordinate. Where the header gives edges, Frame scales both sides
 * to 96 ppi and answers nothing if either falls outside 1 to kMaxSide.
 */
#include "MetafileFrame.h"
#include "platform/pictures/Limits.h"

#include <QtEndian>

#include <cmath>
#include <cstdlib>

namespace platform::pictures {

namespace {

// No bounds are checked here: callers test data.size() before they read a field.
quint32 U32(const QByteArray& d, int at) { return qFromLittleEndian<quint32>(d.constData() + at); }
qint32 I32(const QByteArray& d, int at) { return qFromLittleEndian<qint32>(d.constData() + at); }
quint16 U16(const QByteArray& d, int at) { return qFromLittleEndian<quint16>(d.constData() + at); }
qint16 I16(const QByteArray& d, int at) { return qFromLittleEndian<qint16>(d.constData() + at); }

constexpr quint32 kEmrHeader = 1;
constexpr quint32 kEmfSignature = 0x464D4520;  // " EMF"
constexpr quint32 kPlaceableKey = 0x9AC6CDD7;

// A length in `units` per inch, as whole pixels at 96 ppi.
std::optional<int> ToPixels(double length, double unitsPerInch) {
    // A frame with its edges swapped counts too, hence fabs. For 21000 units at 2540 an inch:
    // 793.7 + 0.5, floored to 794.
    const double px = std::floor(std::fabs(length) * 96.0 / unitsPerInch + 0.5);
    // Tested before the cast, since converting a double beyond int's range is undefined.
    if (!(px >= 1 && px <= kMaxSide)) return std::nullopt;
    return int(px);
}

std::optional<MetafileFrame> Frame(double w, double h, double unitsPerInch) {
    const auto pw = ToPixels(w, unitsPerInch);
    const auto ph = ToPixels(h, unitsPerInch);
    if (!pw || !ph) return std::nullopt;
    return MetafileFrame{true, QSize(*pw, *ph)};
}

}  // namespace

std::optional<MetafileFrame> EmfFrame(const QByteArray& data) {
    if (data.size() < 88 || U32(data, 0) != kEmrHeader || U32(data, 40) != kEmfSignature)
        return std::nullopt;
    const quint32 headerSize = U32(data, 4);
    if (headerSize < 88 || headerSize > quint32(data.size())) return std::nullopt;
    // rclFrame: left, top, right, bottom in hundredths of a millimetre.
    const double w = double(I32(data, 32)) - I32(data, 24);
    // Widened first: the difference of two 32-bit edges can overflow qint32.
    const double h = double(I32(data, 36)) - I32(data, 28);
    return Frame(w, h, 2540.0);
}

std::optional<MetafileFrame> WmfFrame(const QByteArray& data) {
    if (data.size() >= 22 && U32(data, 0) == kPlaceableKey) {
        const quint16 inch = U16(data, 14);
        // The divisor comes from the file, so zero stops here.
        if (inch == 0) return std::nullopt;
        const double w = double(I16(data, 10)) - I16(data, 6);
        const double h = double(I16(data, 12)) - I16(data, 8);
        return Frame(w, h, inch);
    }
    // A plain metafile: META_HEADER with type 1 (memory) or 2 (disk) and a
    // header of nine 16-bit words.
    if (data.size() >= 18 && (U16(data, 0) == 1 || U16(data, 0) == 2) && U16(data, 2) == 9)
        return MetafileFrame{false, QSize()};
    return std::nullopt;
}

std::optional<MetafileFrame> ReadFrame(MetafileKind kind, const QByteArray& data) {
    return kind == MetafileKind::Emf ? EmfFrame(data) : WmfFrame(data);
}

}  // namespace platform::pictures
