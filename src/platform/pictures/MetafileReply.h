#pragma once
// What the metafile helper process writes on its standard output: a fixed
// header, then the rendered pixels row by row (Format_ARGB32_Premultiplied,
// 4 bytes a pixel, no padding).

#include "Decoded.h"

#include <QByteArray>

namespace platform::pictures {

inline constexpr char kReplyMagic[4] = {'V', 'M', 'F', '1'};
inline constexpr int kReplyHeaderBytes = 20;  // magic, picture w, h, image w, h

// The header for a picture of `size` rendered as `image`.
QByteArray ReplyHeader(QSize size, QSize image);

// The number of bytes a whole reply has, once its header is known;
// -1 when the header is malformed or promises more than maxBytes of pixels.
qint64 ReplyLength(const QByteArray& header, qint64 maxBytes);

// The picture in a whole reply; throws platform::Error when it is not one.
Decoded ParseReply(const QByteArray& reply, qint64 maxBytes);

} // namespace platform::pictures
