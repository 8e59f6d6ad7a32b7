/*
 * Holds off the screen saver and hides an idle pointer while a window is in the watched state.
 * Update compares that state with the last one after a show, hide, state change or SetAlways, and
 * calls Start or Stop only when it differs. Mouse moves show the pointer and restart the timer,
 * whose timeout hides it. What Start sets up, Stop must undo.
 */
#include "AwakeWhileShown.h"

#include "ScreenSaver.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace platform {

bool IsWatched(bool visible, Qt::WindowStates states, bool always) {
    if (!visible || states.testFlag(Qt::WindowMinimized)) return false;
    return always || states.testFlag(Qt::WindowFullScreen);
}

void KeepAwakeWhileShown(QWidget* window, bool always) {
    // One watcher per window: a second would hold the screen saver a second time.
    auto* awake = window->findChild<AwakeWhileShown*>(QString(), Qt::FindDirectChildrenOnly);
    if (!awake) awake = new AwakeWhileShown(window);
    awake->SetAlways(always);
}

AwakeWhileShown::AwakeWhileShown(QWidget* window) : QObject(window), window_(window) {
    idle_.setSingleShot(true);
    idle_.setInterval(kIdlePointerHideMs);
    connect(&idle_, &QTimer::timeout, this, &AwakeWhileShown::HidePointer);
    window_->installEventFilter(this);
    Update();
}

AwakeWhileShown::~AwakeWhileShown() {
    // The window goes with its children: what it held goes with it.
    if (watched_) HoldScreenSaver(false);
}

void AwakeWhileShown::SetAlways(bool always) {
    always_ = always;
    Update();
}

bool AwakeWhileShown::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        // While watched, the application's filter brings the events of other objects here too.
        if (watched == window_) Update();
        break;
    case QEvent::MouseMove:
        // Moves over a child widget go to the child, so its top-level window is compared.
        if (watched_ && IsOverWindow(watched)) {
            ShowPointer();
            idle_.start();
        }
        break;
    default: break;
    }
    return false;
}

bool AwakeWhileShown::IsOverWindow(QObject* object) const {
    auto* widget = qobject_cast<QWidget*>(object);
    return widget && widget->window() == window_;
}

void AwakeWhileShown::Update() {
    const bool watched = IsWatched(window_->isVisible(), window_->windowState(), always_);
    // Keeps each hold paired with one release.
    if (watched == watched_) return;
    watched_ = watched;
    if (watched)
        Start();
    else
        Stop();
}

void AwakeWhileShown::Start() {
    HoldScreenSaver(true);
    // Moves without a button reach the window only while it tracks them.
    hadTracking_ = window_->hasMouseTracking();
    window_->setMouseTracking(true);
    qApp->installEventFilter(this);
    idle_.start();
}

void AwakeWhileShown::Stop() {
    HoldScreenSaver(false);
    idle_.stop();
    qApp->removeEventFilter(this);
    window_->setMouseTracking(hadTracking_);
    // A pointer hidden at this moment would stay blank, as moves are ignored once watched_ is
    // false.
    ShowPointer();
}

void AwakeWhileShown::HidePointer() {
    if (pointerHidden_ || !watched_) return;
    pointerHidden_ = true;
    window_->setCursor(Qt::BlankCursor);
}

void AwakeWhileShown::ShowPointer() {
    if (!pointerHidden_) return;
    pointerHidden_ = false;
    window_->unsetCursor();
}

}  // namespace platform
