/*
 * Builds, measures and reads the helper's reply: four magic bytes, four little-endian sizes, then
 * raw pixels. A ReplyReader is fed in a loop: the caller writes up to Wanted() bytes at Next() and
 * reports them with Advance(), until Complete() holds and Take() yields the picture. The last
 * header byte makes Advance call StartPixels, which checks the header and allocates the image, so
 * Next() must be asked again after each Advance. ParseReply drives the same reader from bytes
 * already in memory.
 */
#include "MetafileReply.h"
#include "platform/core/Error.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace platform::pictures {

namespace {

struct Header {
    QSize size;
    QSize image;
};

bool ReadHeader(const char* data, qsizetype length, Header* out) {
    if (length < kReplyHeaderBytes || std::memcmp(data, kReplyMagic, 4) != 0) return false;
    auto at = [&](int i) { return qFromLittleEndian<quint32>(data + 4 + qsizetype(4) * i); };
    // Compared unsigned before the casts: 0xFFFFFFFF fails the upper bound instead of becoming -1.
    for (int i = 0; i < 4; ++i)
        if (at(i) < 1 || at(i) > quint32(kMaxSide)) return false;
    out->size = QSize(int(at(0)), int(at(1)));
    out->image = QSize(int(at(2)), int(at(3)));
    return true;
}

// Widened before multiplying, so the product is not computed in int.
qint64 PixelBytes(QSize image) { return qint64(image.width()) * image.height() * 4; }

[[noreturn]] void Malformed() {
    throw Error(QStringLiteral("Cannot draw the metafile: malformed result"));
}

void MakePremultiplied(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const quint32 p = line[x];
            const quint32 a = p >> 24;
            // No channel may exceed alpha in this format: 0x80FF4000 becomes 0x80804000, red
            // capped at 0x80.
            const quint32 r = std::min((p >> 16) & 0xff, a);
            const quint32 g = std::min((p >> 8) & 0xff, a);
            const quint32 b = std::min(p & 0xff, a);
            line[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

}  // namespace

QByteArray ReplyHeader(QSize size, QSize image) {
    QByteArray h(kReplyHeaderBytes, '\0');
    std::memcpy(h.data(), kReplyMagic, 4);
    const quint32 v[4] = {quint32(size.width()), quint32(size.height()), quint32(image.width()),
                          quint32(image.height())};
    for (int i = 0; i < 4; ++i) qToLittleEndian<quint32>(v[i], h.data() + 4 + qsizetype(4) * i);
    return h;
}

qint64 ReplyLength(const QByteArray& header, qint64 maxBytes) {
    Header h;
    if (!ReadHeader(header.constData(), header.size(), &h) || PixelBytes(h.image) > maxBytes)
        return -1;
    return kReplyHeaderBytes + PixelBytes(h.image);
}

ReplyReader::ReplyReader(qint64 maxBytes, QSize size) : maxBytes_(maxBytes), expectedSize_(size) {}

char* ReplyReader::Next() {
    if (headerFill_ < kReplyHeaderBytes) return header_ + headerFill_;
    return reinterpret_cast<char*>(image_.bits()) + pixelFill_;
}

// Never spans header and pixels, as the image exists only once the header is checked.
qint64 ReplyReader::Wanted() const {
    if (headerFill_ < kReplyHeaderBytes) return kReplyHeaderBytes - headerFill_;
    return image_.sizeInBytes() - pixelFill_;
}

void ReplyReader::Advance(qint64 n) {
    if (n < 0 || n > Wanted()) Malformed();
    if (headerFill_ < kReplyHeaderBytes) {
        headerFill_ += n;
        if (headerFill_ == kReplyHeaderBytes) StartPixels();
    } else {
        pixelFill_ += n;
    }
}

void ReplyReader::StartPixels() {
    Header h;
    // Checked before the image is allocated, so an excessive claim costs no memory.
    if (!ReadHeader(header_, kReplyHeaderBytes, &h) || PixelBytes(h.image) > maxBytes_) Malformed();
    // The picture's size is the frame read from the file where it has one;
    // a helper claiming another is not believed.
    if (expectedSize_.isValid() && h.size != expectedSize_) Malformed();
    QImage image(h.image, QImage::Format_ARGB32_Premultiplied);
    // Rows without padding (4 bytes a pixel keep them aligned): the pixels
    // are one run of bytes, as in the reply.
    if (image.isNull() || image.sizeInBytes() != PixelBytes(h.image))
        throw Error(QStringLiteral("Not enough memory for the metafile"));
    size_ = h.size;
    image_ = std::move(image);
}

// Works once per reply: the image is moved out.
Decoded ReplyReader::Take() {
    if (!Complete()) Malformed();
    MakePremultiplied(image_);
    Decoded result;
    result.size = size_;
    result.image = std::move(image_);
    return result;
}

Decoded ParseReply(const QByteArray& reply, qint64 maxBytes) {
    ReplyReader reader(maxBytes);
    qint64 at = 0;
    // A 420-byte reply for a 10 x 10 image takes two passes, 20 bytes and then 400.
    while (!reader.Complete() && at < reply.size()) {
        const qint64 n = std::min(reader.Wanted(), reply.size() - at);
        std::memcpy(reader.Next(), reply.constData() + at, size_t(n));
        reader.Advance(n);
        at += n;
    }
    // Bytes left over after a whole picture are refused here; a reply cut short passes this test
    // and is refused by Take().
    if (at != reply.size()) Malformed();
    return reader.Take();
}

}  // namespace platform::pictures
