#include "DecodeTarget.h"

namespace platform::pictures {

namespace {

// The part of a picture of `own` size, drawn at its own size at `placed`,
// that the client area shows; empty when all of it shows.
QRect PartThatShows(QSize own, const QRect& placed, QSize client) {
    const QRect whole(QPoint(0, 0), own);
    const QRect shows = whole & QRect(-placed.topLeft(), client);
    if (shows == whole) return QRect();
    return shows.isEmpty() ? QRect(0, 0, 1, 1) : shows;
}

}  // namespace

DecodeTarget Resolve(const DecodeRequest& request, QSize own) {
    DecodeTarget target;
    target.sizeOnly = request.sizeOnly;
    target.maxBytes = request.maxBytes;
    target.maxSourcePixels = request.maxSourcePixels;
    target.budgetMs = request.budgetMs;
    if (!request.placement) {
        target.maxDisplay = request.maxDisplay;
        target.region = request.region;
        return target;
    }
    if (own.isEmpty()) return target;
    const Placement& p = *request.placement;
    const QRect placed = PlacePicture(own, p.client, p.fit);
    if (placed.size() == own) {
        // At its own size: what lies past the client area never shows.
        target.region = PartThatShows(own, placed, p.client);
        return target;
    }
    target.maxDisplay = (QSizeF(placed.size()) * p.ratio).toSize().expandedTo(QSize(1, 1));
    return target;
}

DecodeTarget ResolveWithoutSize(const DecodeRequest& request) {
    if (!request.placement) return Resolve(request, QSize());
    DecodeTarget target = Resolve(request, QSize());
    target.maxDisplay = (QSizeF(request.placement->client) * request.placement->ratio).toSize();
    return target;
}

QRect PartToDecode(const DecodeTarget& target, QSize size) {
    const QRect whole(QPoint(0, 0), size);
    if (target.region.isEmpty()) return whole;
    const QRect part = target.region & whole;
    return part.isEmpty() ? QRect(0, 0, 1, 1) : part;
}

bool Covers(const DecodeTarget& decodedFor, const DecodeTarget& wanted) {
    if (!decodedFor.region.isEmpty() &&
        (wanted.region.isEmpty() || !decodedFor.region.contains(wanted.region)))
        return false;
    if (decodedFor.maxDisplay.isEmpty()) return true;  // at full resolution
    if (wanted.maxDisplay.isEmpty()) return false;
    return wanted.maxDisplay.width() <= decodedFor.maxDisplay.width() &&
           wanted.maxDisplay.height() <= decodedFor.maxDisplay.height();
}

}  // namespace platform::pictures
