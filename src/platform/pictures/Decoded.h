#pragma once
// A decoded picture, as the decoders give it and the loader hands it on.

#include "DecodeTarget.h"

#include <QImage>
#include <QRect>
#include <QSize>

namespace platform::pictures {

struct Decoded {
    // The pixels of `part`, possibly at a reduced scale, in a display format
    // (Format_RGB32 or Format_ARGB32_Premultiplied).
    QImage image;
    // The whole picture's own size, upright; the placement rule uses it.
    QSize size;
    // The part of the upright picture that image holds, in the picture's own
    // pixels. Empty: all of it (the usual case).
    QRect part = QRect();
    // False when the file ended or broke before all of it decoded (one still
    // being written, say): what it lacked shows as a plain fill.
    bool complete = true;
    bool IsNull() const { return image.isNull(); }
    // part, or the whole picture when part is empty.
    QRect Part() const { return part.isEmpty() ? QRect(QPoint(0, 0), size) : part; }
};

}  // namespace platform::pictures
