#include "TopLevelWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace platform {

void SetWindowColor(QWidget* window, const QColor& color) {
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, color);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->update();
}

namespace {
// Set on a window once it has been shown through this layer.
constexpr char kShownOnce[] = "platform.shownOnce";
}  // namespace

QSize OuterSize(const QWidget* window, const QSize& designedOuterSize) {
    // A real window manager's X11 window is destroyed when the window is
    // closed, but Qt still knows the frame it last had: only a window never
    // shown falls back to its designed size.
    if (!window->testAttribute(Qt::WA_WState_Created) && !window->property(kShownOnce).toBool())
        return designedOuterSize;
    return window->frameGeometry().size();
}

void ShowMaximizedOn(QWidget* window, QScreen* target, bool fullScreen) {
    if (target && window->screen() != target) {
        // A window manager moves a window only out of those states.
        if (window->isMaximized() || window->isFullScreen()) window->showNormal();
        window->move(target->availableGeometry().topLeft());
    }
    const Qt::WindowStates others =
        window->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen);
    window->setWindowState(others | (fullScreen ? Qt::WindowFullScreen : Qt::WindowMaximized));
    ShowInFront(window);
}

QScreen* ScreenNamed(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name) return screen;
    return nullptr;
}

QStringList ScreenNames() {
    QStringList names;
    for (const QScreen* screen : QGuiApplication::screens()) names << screen->name();
    return names;
}

MonitorKeeper::MonitorKeeper(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &MonitorKeeper::Removed);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &MonitorKeeper::Added);
}

void MonitorKeeper::Shown(const QString& home, bool fullScreen) {
    home_ = home;
    fullScreenThere_ = false;
    fullScreen_ = fullScreen;
    away_ = !home.isEmpty() && !ScreenNamed(home);
}

void MonitorKeeper::SetFullScreen(bool fullScreen) { fullScreen_ = fullScreen; }

void MonitorKeeper::Removed(QScreen* screen) {
    if (away_ || !window_->isVisible() || screen->name() != home_) return;
    away_ = true;
    fullScreenThere_ = false;
    // Once Qt has let the monitor go and given the window another.
    QTimer::singleShot(0, this, [this] {
        if (window_->isVisible()) ShowMaximizedOn(window_, QGuiApplication::primaryScreen());
    });
}

void MonitorKeeper::Added(QScreen* screen) {
    if (!away_ || screen->name() != home_) return;
    away_ = false;
    // At once, and again while the monitor settles: a window manager busy
    // with the new monitor may not have taken the first request.
    for (const int afterMs : {0, 1000, 3000})
        QTimer::singleShot(afterMs, this, [this, afterMs] { GoHome(afterMs == 0); });
}

void MonitorKeeper::GoHome(bool first) {
    QScreen* home = ScreenNamed(home_);
    if (away_ || !home || !window_->isVisible()) return;
    const bool thereAlready = window_->screen() == home;
    if (!first && thereAlready) return;
    // A window manager asked for full screen while it moves and maximises
    // the window may lose the request, or grant it on the monitor the window
    // is leaving: that waits until the window manager has put it there.
    fullScreenThere_ = fullScreen_;
    ShowMaximizedOn(window_, home);
    if (thereAlready) FullScreenOnceThere();
}

bool MonitorKeeper::eventFilter(QObject* watched, QEvent* event) {
    // Only the window system's moves say where the window really is: Qt's
    // own, sent as it asks for one, come before the window manager has
    // done it.
    const bool moved = event->type() == QEvent::Move || event->type() == QEvent::Resize;
    if (watched == window_ && moved && event->spontaneous()) FullScreenOnceThere();
    return false;
}

void MonitorKeeper::FullScreenOnceThere() {
    const QScreen* home = ScreenNamed(home_);
    if (!fullScreenThere_ || !home || !home->geometry().contains(window_->frameGeometry().center()))
        return;
    fullScreenThere_ = false;
    window_->setWindowState(window_->windowState() | Qt::WindowFullScreen);
}

void ToggleFullScreen(QWidget* window) {
    window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
}

void ShowInFront(QWidget* window) {
    window->setProperty(kShownOnce, true);
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace platform
