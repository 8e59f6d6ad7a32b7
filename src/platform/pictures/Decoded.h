#pragma once
// What a decoder is asked for and what it gives back.

#include "Limits.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <optional>

namespace platform::pictures {

// Where a picture will be drawn: the client area of the view that places it
// (logical pixels), the view's placement flags and the screen's device pixel
// ratio. Once a decoder knows the picture's size, this tells it what to
// decode (see Resolve).
struct Placement {
    QSize client;
    bool stretch = false;
    bool proportional = false;
    qreal ratio = 1;
};

struct DecodeRequest {
    // The largest size, in device pixels, at which the whole picture can be
    // shown. Empty or invalid: decode at full resolution.
    QSize maxDisplay;
    // The part of the upright picture that shows, in its own pixels, when it
    // is shown at its own size: only that part need be decoded (at full
    // resolution; maxDisplay is then empty). Empty: all of it.
    QRect region = QRect();
    // Where the picture will be drawn. When set, maxDisplay and region are
    // worked out from it and the picture's size (Resolve) as soon as the
    // decoder knows that size.
    std::optional<Placement> placement = std::nullopt;
    // Only the picture's size is wanted: a decoder that reads it from the
    // header returns it with no pixels (the others decode as asked).
    bool sizeOnly = false;
    // The bounds on the decoded buffer and on the full-size picture;
    // lowered by tests and fuzzers.
    qint64 maxBytes = kMaxDecodedBytes;
    qint64 maxSourcePixels = kMaxSourcePixels;
    // The time the decode may take, from its start (kDecodeBudgetMs).
    int budgetMs = kDecodeBudgetMs;
};

// A decoded picture, as the decoders give it and the loader hands it on
// (platform::Picture).
struct Decoded {
    // The pixels of `part`, possibly at a reduced scale, in a display format
    // (Format_RGB32 or Format_ARGB32_Premultiplied).
    QImage image;
    // The whole picture's own size, upright; the placement rule uses it.
    QSize size;
    // The part of the upright picture that image holds, in the picture's own
    // pixels. Empty: all of it (the usual case).
    QRect part = QRect();
    bool isNull() const { return image.isNull(); }
    // part, or the whole picture when part is empty.
    QRect Part() const { return part.isEmpty() ? QRect(QPoint(0, 0), size) : part; }
};

// The request for a picture whose upright size is `own`, its placement (if
// any) turned into what to decode: placed smaller or larger than its own
// size, the whole picture for the size it is drawn at (maxDisplay); placed at
// its own size, only the part of it inside the client area (region), at full
// resolution. A request without placement comes back as it is; the result
// never has one.
DecodeRequest Resolve(const DecodeRequest& request, QSize own);

// The part of a picture of `size` that the resolved request asks to decode:
// its region clipped to the picture (a pixel of it where the region misses
// it altogether), or the whole picture.
QRect PartToDecode(const DecodeRequest& resolved, QSize size);

// Whether a picture decoded for the resolved request `decodedFor` holds all
// that the resolved request `wanted` asks for: the part it shows, at least
// at the resolution it shows it.
bool Covers(const DecodeRequest& decodedFor, const DecodeRequest& wanted);

}  // namespace platform::pictures
