#pragma once
// The few Windows types the program's calls are written in. A window handle
// is the window itself.

#include <cstdint>

class QWidget;

namespace platform {

using BOOL = int;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HINSTANCE = std::intptr_t;
using HWND = QWidget*;

struct POINT {
    long x;
    long y;
};

}  // namespace platform

// Macros, as on Windows and in libjpeg's headers, so that either may come first.
#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif
