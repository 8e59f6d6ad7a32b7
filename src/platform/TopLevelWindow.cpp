/*
 * Colours, measures and shows top-level windows. ShowMaximizedBeside picks the screen and sets the
 * state, then leaves the showing to ShowInFront.
 */
#include "TopLevelWindow.h"

#include <QScreen>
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

QSize OuterSize(const QWidget* window, const QSize& designedOuterSize) {
    // Until the native window exists its frame is unknown, so the designed size stands in.
    if (!window->testAttribute(Qt::WA_WState_Created)) return designedOuterSize;
    return window->frameGeometry().size();
}

void ShowMaximizedBeside(QWidget* window, const QWidget* reference) {
    QScreen* target = reference ? reference->screen() : nullptr;
    if (target && window->screen() != target) {
        // A maximized window is restored first so that the move can take it to the other screen.
        if (window->isMaximized()) window->showNormal();
        window->move(target->availableGeometry().topLeft());
    }
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
    ShowInFront(window);
}

void ShowInFront(QWidget* window) {
    // Only the minimized flag is cleared, so a maximized window comes back maximized.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace platform
