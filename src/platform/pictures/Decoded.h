#pragma once
// What a decoder is asked for and what it gives back.

#include "Limits.h"

#include <QImage>
#include <QSize>

namespace platform::pictures {

struct DecodeRequest {
    // The largest size, in device pixels, at which the picture can be shown.
    // Empty or invalid: decode at full size.
    QSize maxDisplay;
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
    // The pixels, possibly at a reduced scale, in a display format
    // (Format_RGB32 or Format_ARGB32_Premultiplied).
    QImage image;
    // The whole picture's own size, upright; the placement rule uses it.
    QSize size;
    bool isNull() const { return image.isNull(); }
};

}  // namespace platform::pictures
