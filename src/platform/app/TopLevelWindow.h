#pragma once
// What the program asks of its top-level windows beyond Qt's own calls.

#include <QColor>
#include <QSize>

class QWidget;

namespace platform {

// The window's background colour, seen wherever its contents do not cover it.
void SetWindowColor(QWidget* window, const QColor& color);

// The outer size (frame included); a hidden window keeps the size it had when
// last shown. A window never shown has no frame yet, so its designed outer
// size stands in.
QSize OuterSize(const QWidget* window, const QSize& designedOuterSize);

// Maximises the window on the monitor that shows `reference` (out of full
// screen, if it was) and shows it, bringing it to the front when it is
// already visible.
void ShowMaximizedBeside(QWidget* window, const QWidget* reference);

// Switches the window between full screen (no frame, no panel) and the state
// it had before.
void ToggleFullScreen(QWidget* window);

// Shows the window as it was before it was hidden or minimised, and brings it
// to the front.
void ShowInFront(QWidget* window);

}  // namespace platform
