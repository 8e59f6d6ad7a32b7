#include "TopLevelWindow.h"

#include <QScreen>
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

void ShowMaximizedBeside(QWidget* window, const QWidget* reference) {
    QScreen* target = reference ? reference->screen() : nullptr;
    if (target && window->screen() != target) {
        if (window->isMaximized()) window->showNormal();
        window->move(target->availableGeometry().topLeft());
    }
    window->setWindowState((window->windowState() | Qt::WindowMaximized) & ~Qt::WindowFullScreen);
    ShowInFront(window);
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
