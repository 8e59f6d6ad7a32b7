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

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

struct POINT {
    long x;
    long y;
};

} // namespace platform
