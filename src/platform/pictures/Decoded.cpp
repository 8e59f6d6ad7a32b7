/*
 * Turns a request into concrete decode bounds and compares two such results. Resolve trades a
 * placement for a bound or a region, never both. PartToDecode clips that region to the picture,
 * and Covers decides from the same two fields whether an earlier decode can serve again.
 */
#include "Decoded.h"

#include "PicturePlacement.h"

namespace platform::pictures {

DecodeRequest Resolve(const DecodeRequest& request, QSize own) {
    DecodeRequest r = request;
    if (!request.placement) return r;
    const Placement p = *request.placement;
    r.placement.reset();
    r.maxDisplay = QSize();
    r.region = QRect();
    if (own.isEmpty()) return r;
    const QSize placed = PlacePicture(own.width(), own.height(), p.client.width(),
                                      p.client.height(), p.stretch, p.proportional);
    if (placed == own) {
        // At its own size, anchored top-left: what lies past the client
        // area never shows.
        const QRect whole(QPoint(0, 0), own);
        const QRect shows = whole & QRect(QPoint(0, 0), p.client);
        // An own size of 800x600 in a 500x700 client gives the region 500x600; when nothing is cut
        // off, the region stays empty, which means all of it.
        if (shows != whole) r.region = shows.isEmpty() ? QRect(0, 0, 1, 1) : shows;
        return r;
    }
    r.maxDisplay = (QSizeF(placed) * p.ratio).toSize().expandedTo(QSize(1, 1));
    return r;
}

QRect PartToDecode(const DecodeRequest& resolved, QSize size) {
    const QRect whole(QPoint(0, 0), size);
    if (resolved.region.isEmpty()) return whole;
    const QRect part = resolved.region & whole;
    return part.isEmpty() ? QRect(0, 0, 1, 1) : part;
}

bool Covers(const DecodeRequest& decodedFor, const DecodeRequest& wanted) {
    // A cropped decode cannot serve a request for the whole picture, whose region is empty.
    if (!decodedFor.region.isEmpty() &&
        (wanted.region.isEmpty() || !decodedFor.region.contains(wanted.region)))
        return false;
    if (decodedFor.maxDisplay.isEmpty()) return true;  // at full resolution
    if (wanted.maxDisplay.isEmpty()) return false;
    return wanted.maxDisplay.width() <= decodedFor.maxDisplay.width() &&
           wanted.maxDisplay.height() <= decodedFor.maxDisplay.height();
}

}  // namespace platform::pictures
