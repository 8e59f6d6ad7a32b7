#include "PicturePlacement.h"

namespace platform::pictures {

namespace {

QSize FitProportionally(int w, int h, int cw, int ch) {
    const double r = double(w) / double(h);
    int width, height;
    if (w > h) {
        width = cw;
        height = int(cw / r);
        if (height > ch) {
            height = ch;
            width = int(ch * r);
        }
    } else {
        width = int(ch * r);
        height = ch;
        if (width > cw) {
            width = cw;
            height = int(cw / r);
        }
    }
    return {width, height};
}

// The size the rule gives: own size unless the fit scales the picture (a
// shrinking fit only a picture too large for the client area), then the
// client area, or as much of it as the proportions allow.
QSize PlacedSize(QSize own, QSize client, Fit fit) {
    const int w = own.width(), h = own.height();
    const bool tooLarge = w > client.width() || h > client.height();
    const bool scales = Stretches(fit) || (fit == Fit::ShrinkProportionally && tooLarge);
    if (!scales) return own;
    if (KeepsProportions(fit) && w > 0 && h > 0)
        return FitProportionally(w, h, client.width(), client.height());
    return client;
}

}  // namespace

Fit FitFor(bool stretch, bool proportional) {
    if (stretch) return proportional ? Fit::StretchProportionally : Fit::Stretch;
    return proportional ? Fit::ShrinkProportionally : Fit::OwnSize;
}

bool Stretches(Fit fit) { return fit == Fit::Stretch || fit == Fit::StretchProportionally; }

bool KeepsProportions(Fit fit) {
    return fit == Fit::ShrinkProportionally || fit == Fit::StretchProportionally;
}

QRect PlacePicture(QSize own, QSize client, Fit fit) {
    return QRect(QPoint(0, 0), PlacedSize(own, client, fit));
}

}  // namespace platform::pictures
