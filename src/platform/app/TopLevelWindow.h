#pragma once
// What the program asks of its top-level windows beyond Qt's own calls.

#include <QColor>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

class QScreen;
class QWidget;

namespace platform {

// The window's background colour, seen wherever its contents do not cover it.
void SetWindowColor(QWidget* window, const QColor& color);

// The outer size (frame included); a hidden window keeps the size it had when
// last shown. A window never shown has no frame yet, so its designed outer
// size stands in.
QSize OuterSize(const QWidget* window, const QSize& designedOuterSize);

// Maximises the window (or makes it full screen) on the monitor given, where
// it is when null, and shows it, bringing it to the front when it is already
// visible.
void ShowMaximizedOn(QWidget* window, QScreen* target, bool fullScreen = false);

// The monitor of that output name, or nullptr.
QScreen* ScreenNamed(const QString& name);
// The monitors' output names, in Qt's order (the primary first).
QStringList ScreenNames();

// Keeps a top-level window on its monitor while it shows: when that monitor
// is unplugged, the window goes maximised to the primary one; when it is
// plugged in again, the window goes back there in the state it had.
class MonitorKeeper : public QObject {
public:
    explicit MonitorKeeper(QWidget* window);
    // The window was just shown for its monitor, the output named `home`: it
    // is away from it while that monitor is not plugged in.
    void Shown(const QString& home, bool fullScreen);
    // The state it goes back in, as the user switched it. Not read from the
    // window when the monitor goes: the window manager may have changed it.
    void SetFullScreen(bool fullScreen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Removed(QScreen* screen);
    void Added(QScreen* screen);
    // Back to the monitor plugged in again; later tries only if not there.
    void GoHome(bool first);
    void FullScreenOnceThere();

    QWidget* window_;
    QString home_;
    bool fullScreen_ = false;  // the state it goes back in
    bool away_ = false;
    bool fullScreenThere_ = false;  // once it has come back to its monitor
};

// Switches the window between full screen (no frame, no panel) and the state
// it had before.
void ToggleFullScreen(QWidget* window);

// Shows the window as it was before it was hidden or minimised, and brings it
// to the front.
void ShowInFront(QWidget* window);

}  // namespace platform
