#pragma once
// Bringing a window to the foreground.

#include "WinTypes.h"

namespace platform {

// Raises and activates the window when it is showing; a hidden window stays
// hidden, as it does on Windows. FALSE when there is no window.
BOOL SetForegroundWindow(HWND window);

}  // namespace platform
