/*
 * Builds and parses the reply that carries a rendered metafile between two processes. ReadHeader
 * is the single check of the header; ReplyLength adds the memory bound and gives the exact length,
 * and ParseReply accepts a reply of just that length. The header is little-endian, while pixels
 * are copied as native 32-bit values.
 */
#include "MetafileReply.h"
#include "platform/Error.h"

#include <QtEndian>

#include <cstring>

namespace platform::pictures {

namespace {

struct Header {
    QSize size;
    QSize image;
};

// Fills `out` only on success. Each side must lie in 1..kMaxSide, so the casts to int below cannot
// overflow.
bool ReadHeader(const QByteArray& data, Header* out)
{
    if (data.size() < kReplyHeaderBytes || std::memcmp(data.constData(), kReplyMagic, 4) != 0)
        return false;
    auto at = [&](int i) { return qFromLittleEndian<quint32>(data.constData() + 4 + 4 * i); };
    for (int i = 0; i < 4; ++i)
        if (at(i) < 1 || at(i) > quint32(kMaxSide))
            return false;
    out->size = QSize(int(at(0)), int(at(1)));
    out->image = QSize(int(at(2)), int(at(3)));
    return true;
}

} // namespace

QByteArray ReplyHeader(QSize size, QSize image)
{
    QByteArray h(kReplyHeaderBytes, '\0');
    std::memcpy(h.data(), kReplyMagic, 4);
    const quint32 v[4] = {quint32(size.width()), quint32(size.height()),
                          quint32(image.width()), quint32(image.height())};
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<quint32>(v[i], h.data() + 4 + 4 * i);
    return h;
}

qint64 ReplyLength(const QByteArray& header, qint64 maxBytes)
{
    Header h;
    if (!ReadHeader(header, &h))
        return -1;
    // Widened before multiplying, since 65535 x 65535 x 4 exceeds 32 bits. An image of 100 x 50
    // gives 20000 bytes, so a reply of 20020.
    const qint64 pixels = qint64(h.image.width()) * h.image.height() * 4;
    if (pixels > maxBytes)
        return -1;
    return kReplyHeaderBytes + pixels;
}

Decoded ParseReply(const QByteArray& reply, qint64 maxBytes)
{
    const qint64 length = ReplyLength(reply, maxBytes);
    if (length < 0 || reply.size() != length)
        throw Error(QStringLiteral("Cannot draw the metafile: malformed result"));
    Header h;
    // The result needs no check: ReplyLength has already accepted this header.
    ReadHeader(reply, &h);
    QImage image(h.image, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw Error(QStringLiteral("Not enough memory for the metafile"));
    const qsizetype rowBytes = qsizetype(h.image.width()) * 4;
    const char* src = reply.constData() + kReplyHeaderBytes;
    for (int y = 0; y < h.image.height(); ++y, src += rowBytes) {
        auto* dst = reinterpret_cast<quint32*>(image.scanLine(y));
        std::memcpy(dst, src, size_t(rowBytes));
        // The pixels must be valid premultiplied colours whatever came in.
        for (int x = 0; x < h.image.width(); ++x) {
            // No channel may exceed alpha: 0x80FF4010 has alpha 0x80, so red drops from 0xFF to
            // 0x80 and the pixel becomes 0x80804010.
            const quint32 p = dst[x];
            const quint32 a = p >> 24;
            const quint32 r = std::min((p >> 16) & 0xff, a);
            const quint32 g = std::min((p >> 8) & 0xff, a);
            const quint32 b = std::min(p & 0xff, a);
            dst[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    Decoded result;
    // The picture's own size may differ from the image's, which can be rendered at another scale.
    result.size = h.size;
    result.image = std::move(image);
    return result;
}

} // namespace platform::pictures
