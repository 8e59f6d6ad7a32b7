/*
 * Raises and activates a visible window through Qt; a hidden one still returns TRUE.
 */
#include "Foreground.h"

#include <QWidget>

namespace platform {

BOOL SetForegroundWindow(HWND window) {
    if (!window) return FALSE;
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
    }
    return TRUE;
}

}  // namespace platform
