#pragma once
// What a decoder is asked for (DecodeRequest), and what it is to produce
// once it knows the picture's size (DecodeTarget, made by Resolve).

#include "Limits.h"
#include "PicturePlacement.h"

#include <QRect>
#include <QSize>

#include <atomic>
#include <memory>
#include <optional>

namespace platform::pictures {

// What a decoder is asked for before it has read the picture's size: where
// the picture will be drawn, or a target fixed by a caller that needs no
// placement (a bound, a part), or neither (the whole picture at full
// resolution); and the bounds it keeps to.
struct DecodeRequest {
    // Without a placement: the largest size, in device pixels, at which the
    // whole picture can be shown (empty: full resolution), and the part of
    // the upright picture to decode, in its own pixels (empty: all of it).
    QSize maxDisplay;
    QRect region = QRect();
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
    // Set to stop the decode between two rows (a decode ahead that a click
    // made useless); null: it runs until it ends or its time is up.
    std::shared_ptr<std::atomic<bool>> cancel = nullptr;
};

// What a decoder produces for a picture of a known size.
class DecodeTarget {
public:
    // The largest size, in device pixels, at which the whole picture is
    // shown. Empty or invalid: full resolution.
    QSize maxDisplay;
    // The part of the upright picture that shows, in its own pixels, when
    // it is shown at its own size: only that part is decoded, at full
    // resolution (maxDisplay is then empty). Empty: all of it.
    QRect region;
    bool sizeOnly = false;
    // The request's bounds.
    qint64 maxBytes = kMaxDecodedBytes;
    qint64 maxSourcePixels = kMaxSourcePixels;
    int budgetMs = kDecodeBudgetMs;

private:
    DecodeTarget() = default;
    friend DecodeTarget Resolve(const DecodeRequest& request, QSize own);
    friend DecodeTarget ResolveWithoutSize(const DecodeRequest& request);
};

// The target for a picture whose upright size is `own`: placed smaller or
// larger than its own size, the whole picture for the size it is drawn at
// (maxDisplay); placed at its own size, only the part of it inside the
// client area (region), at full resolution. A request without a placement
// keeps its own bound and part.
DecodeTarget Resolve(const DecodeRequest& request, QSize own);
// The target for a picture whose size shows only once it is drawn (a
// metafile without a frame): bounded by the placement's client area.
DecodeTarget ResolveWithoutSize(const DecodeRequest& request);

// The part of a picture of `size` that the target asks to decode: its
// region clipped to the picture (a pixel of it where the region misses it
// altogether), or the whole picture.
QRect PartToDecode(const DecodeTarget& target, QSize size);

// Whether a picture decoded for `decodedFor` holds all that `wanted` asks
// for: the part it shows, at least at the resolution it shows it.
bool Covers(const DecodeTarget& decodedFor, const DecodeTarget& wanted);

}  // namespace platform::pictures
