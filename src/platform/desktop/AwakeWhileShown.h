#pragma once
// A window that people watch rather than use, such as a notice on a wall
// screen: while it shows full screen (or, when asked, whenever it shows) the
// screen saver and the display's power saving are held off, and the pointer
// hides over it after a few seconds without movement.

#include <QCursor>
#include <QObject>
#include <QTimer>

class QWidget;

namespace platform {

// How long the pointer stays still over the window before it hides.
constexpr int kIdlePointerHideMs = 3000;

// Whether the window is in a state where it is watched: shown, not minimised,
// and full screen or `always`.
bool IsWatched(bool visible, Qt::WindowStates states, bool always);

// Watches the window from now on; called again, changes `always` (the start
// that goes straight to the desk screen holds it whenever it shows). Without
// `always` a maximised window behaves as it always did.
void KeepAwakeWhileShown(QWidget* window, bool always = false);

class AwakeWhileShown : public QObject {
    Q_OBJECT

public:
    explicit AwakeWhileShown(QWidget* window);
    ~AwakeWhileShown() override;

    void SetAlways(bool always);
    bool Watched() const { return watched_; }
    bool PointerHidden() const { return pointerHidden_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Update();
    void Start();
    void Stop();
    void HidePointer();
    void ShowPointer();
    bool IsOverWindow(QObject* object) const;

    QWidget* window_;
    QTimer idle_;
    bool always_ = false;
    bool watched_ = false;
    bool pointerHidden_ = false;
    bool hadTracking_ = false;
};

}  // namespace platform
