#pragma once
// Where a picture goes in its view: the rectangle (0, 0, width, height),
// anchored at the top-left corner of the client area.

#include <QSize>

namespace platform {

// w, h: the picture's size; cw, ch: the view's client size.
QSize PlacePicture(int w, int h, int cw, int ch, bool stretch, bool proportional);

}  // namespace platform
