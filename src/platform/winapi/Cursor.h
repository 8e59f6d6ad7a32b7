#pragma once
// The mouse cursor's position.

#include "WinTypes.h"

namespace platform {

// Screen coordinates of the cursor, on the screen that holds it.
BOOL GetCursorPos(POINT* point);

}  // namespace platform
