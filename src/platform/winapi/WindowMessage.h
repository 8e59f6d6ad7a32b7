#pragma once
// Window messages: a numbered message with two parameters, posted to a window
// and handled later by its own loop, as the desktop shell and the program
// itself talk to a window.

#include "WinTypes.h"

#include <QEvent>

namespace platform {

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_USER = 0x0400;

// The mouse messages, as the notification icon reports them.
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;

struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

// Queues the message for the window; FALSE when there is no window.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The message an event carries, or nullptr when it is not a window message.
// A window handles its messages in its event() override.
TMessage* WindowMessageOf(QEvent* event);

}  // namespace platform
