#pragma once
// The icon in the desktop's notification area, driven the way the Windows
// shell drives it: a record names the window, the icon, the tooltip and the
// message that reports mouse events over the icon to that window.

#include "WinTypes.h"

#include <QIcon>
#include <functional>

class QSystemTrayIcon;

namespace platform {

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;

constexpr UINT NIF_MESSAGE = 1;
constexpr UINT NIF_ICON = 2;
constexpr UINT NIF_TIP = 4;

// The size of the record in its first, ANSI form, which is the one this
// notification area understands.
constexpr DWORD NOTIFYICONDATA_SIZE = 88;

struct NOTIFYICONDATA {
    DWORD cbSize = 0;
    HWND hWnd = nullptr;
    UINT uID = 0;
    UINT uFlags = 0;
    UINT uCallbackMessage = 0;
    QIcon hIcon;
    char szTip[64] = {};
};

// Adds or deletes the icon that the record's window and id name. While it
// exists, a mouse press over it posts uCallbackMessage to the window with the
// id in wParam and the mouse message in lParam (see MouseMessageFor). The icon
// never pops up a menu of its own. FALSE when the call did nothing.
BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATA* data);

// What the notification area reported, as the mouse message Windows would
// send: a left press is WM_LBUTTONDOWN, a right press WM_RBUTTONDOWN, a double
// click WM_LBUTTONDBLCLK, a middle press WM_MBUTTONDOWN; 0 for anything else.
UINT MouseMessageFor(int activationReason);

// The icon added for this window and id, or nullptr.
QSystemTrayIcon* NotifyIconOf(HWND window, UINT id);
int NotifyIconCount();

// Whether the icon exists and a notification area is running to show it.
bool NotifyIconShown(HWND window, UINT id);

// Whether the notification area is a StatusNotifierItem host on D-Bus, which
// shows the icon's exported menu itself on a right click.
bool StatusNotifierHostRunning();

// When set, say whether a notification area, or a StatusNotifierItem host,
// is running (tests).
extern std::function<bool()> notificationAreaSeam;
extern std::function<bool()> statusNotifierHostSeam;

}  // namespace platform
