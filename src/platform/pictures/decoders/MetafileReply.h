#pragma once
// What the metafile helper process writes on its standard output: a fixed
// header, then the rendered pixels row by row (Format_ARGB32_Premultiplied,
// 4 bytes a pixel, no padding).

#include "platform/pictures/Decoded.h"

#include <QByteArray>

namespace platform::pictures {

inline constexpr char kReplyMagic[4] = {'V', 'M', 'F', '1'};
inline constexpr int kReplyHeaderBytes = 20;  // magic, picture w, h, image w, h

// The header for a picture of `size` rendered as `image`.
QByteArray ReplyHeader(QSize size, QSize image);

// The number of bytes a whole reply has, once its header is known;
// -1 when the header is malformed or promises more than maxBytes of pixels.
qint64 ReplyLength(const QByteArray& header, qint64 maxBytes);

// Reads a reply as it arrives, the pixels straight into the picture's own
// buffer: reading it costs the picture and nothing besides, whatever size
// the picture claims.
class ReplyReader {
public:
    // maxBytes bounds the pixels. A valid `size` is the picture's size as
    // the caller read it from the file: the reply must report the same.
    explicit ReplyReader(qint64 maxBytes, QSize size = QSize());

    // Where the next bytes go, and how many are still wanted there
    // (0 when the reply is whole).
    char* Next();
    qint64 Wanted() const;

    // Takes note of `n` bytes written at next(). Throws platform::Error
    // when the header turns out malformed, or the picture cannot be had.
    void Advance(qint64 n);

    bool Complete() const { return Wanted() == 0; }

    // The picture of a whole reply, its pixels made valid premultiplied
    // colours whatever came in.
    Decoded Take();

private:
    void StartPixels();

    qint64 maxBytes_;
    QSize expectedSize_;
    char header_[kReplyHeaderBytes] = {};
    qint64 headerFill_ = 0;
    QSize size_;
    QImage image_;
    qint64 pixelFill_ = 0;
};

// The picture in a whole reply; throws platform::Error when it is not one.
Decoded ParseReply(const QByteArray& reply, qint64 maxBytes);

}  // namespace platform::pictures
