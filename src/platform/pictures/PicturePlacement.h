#pragma once
// Where a picture goes in its view: the rectangle the placement rule gives
// it inside the client area (today always anchored at its top-left corner).

#include <QRect>
#include <QSize>
#include <QtGlobal>

namespace platform::pictures {

// How a picture is fitted to its view's client area. The view's two flags,
// stretch and proportional, as one choice.
enum class Fit {
    OwnSize,                // neither flag: at its own size
    ShrinkProportionally,   // proportional: made smaller, proportions kept, when too large
    Stretch,                // stretch: the whole client area, proportions lost
    StretchProportionally,  // both: as large as the client area allows, proportions kept
};

Fit FitFor(bool stretch, bool proportional);
// The two flags a fit stands for.
bool Stretches(Fit fit);
bool KeepsProportions(Fit fit);

// What a view asks for the picture it draws: its client area (logical
// pixels), how the picture is fitted to it, and the screen's device pixel
// ratio.
struct Placement {
    QSize client;
    Fit fit = Fit::OwnSize;
    qreal ratio = 1;
};

// The rectangle of the client area (of size `client`) that a picture of its
// own size `own` is drawn in.
QRect PlacePicture(QSize own, QSize client, Fit fit);

}  // namespace platform::pictures
