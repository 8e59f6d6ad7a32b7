// Windows icons: an icon holds several sizes, and the largest is the one
// shown. Its PNG entries go through the project's own PNG decoder, which
// holds them to the bounds on memory and time and reduces a large one while
// it reads; bitmap entries through Qt's reader.

#include "IcoDecoder.h"
#include "PngDecoder.h"
#include "QtReader.h"
#include "platform/pictures/Limits.h"
#include "platform/pictures/ReadFile.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace platform::pictures {

namespace {

struct Entry {
    qint64 pixels = 0;
    QByteArray png;  // the entry's bytes, not copied, when it is a PNG; else empty
};

bool IsPng(const QByteArray& blob) { return blob.startsWith("\x89PNG\r\n\x1a\n"); }

// The entry with the most pixels, by what each entry's own header says
// (the directory's sizes stop at 256).
Entry LargestEntry(const QByteArray& data) {
    Entry best;
    if (data.size() < 6) return best;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const int count = std::min<int>(qFromLittleEndian<quint16>(bytes + 4), kMaxIcoEntries);
    for (int i = 0; i < count && 6 + 16 * (i + 1) <= data.size(); ++i) {
        const uchar* d = bytes + 6 + qsizetype(16) * i;
        const quint32 size = qFromLittleEndian<quint32>(d + 8);
        const quint32 offset = qFromLittleEndian<quint32>(d + 12);
        if (offset >= quint32(data.size()) || size > quint32(data.size()) - offset || size < 24)
            continue;
        const QByteArray blob = QByteArray::fromRawData(data.constData() + offset, qsizetype(size));
        const uchar* h = bytes + offset;
        // Each side is at most 2^31 (PNG's own limit), so the product fits.
        const auto side = [](qint64 v) { return std::min<qint64>(std::abs(v), 0x7fffffff); };
        const qint64 pixels = IsPng(blob) ? side(qFromBigEndian<quint32>(h + 16)) *
                                                side(qFromBigEndian<quint32>(h + 20))
                                          : side(qFromLittleEndian<qint32>(h + 4)) *
                                                (side(qFromLittleEndian<qint32>(h + 8)) / 2);
        if (pixels > best.pixels) {
            best.pixels = pixels;
            best.png = IsPng(blob) ? blob : QByteArray();
        }
    }
    return best;
}

}  // namespace

Decoded DecodeIcoData(const QByteArray& data, const DecodeRequest& request) {
    const Entry largest = LargestEntry(data);
    if (!largest.png.isEmpty()) {
        DecodeRequest forEntry = request;
        forEntry.maxBytes = request.maxBytes - data.size();
        return DecodePngData(largest.png, forEntry);
    }
    return ReadWithQt(data, "ico", true, request);
}

Decoded DecodeIco(const QString& path, const DecodeRequest& request) {
    return DecodeIcoData(ReadPictureFile(path), request);
}

}  // namespace platform::pictures
