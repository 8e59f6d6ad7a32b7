#include "NotifyIcon.h"

#include "WindowMessage.h"
#include "platform/components/PopupMenu.h"
#include "platform/core/TextCodec.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>
#include <map>
#include <utility>

namespace platform {

std::function<bool()> notificationAreaSeam;
std::function<bool()> statusNotifierHostSeam;

namespace {

using IconKey = std::pair<HWND, UINT>;

// The icons belong to the notification area, not to their window: only
// NIM_DELETE removes one (or the end of the application object, at the latest).
std::map<IconKey, QPointer<QSystemTrayIcon>>& Icons() {
    static std::map<IconKey, QPointer<QSystemTrayIcon>> icons;
    return icons;
}

QString TipOf(const NOTIFYICONDATA& data) {
    return DecodeSystemText(QByteArray(data.szTip, int(qstrnlen(data.szTip, sizeof data.szTip))));
}

void ReportPresses(QSystemTrayIcon* icon, const NOTIFYICONDATA& data) {
    HWND window = data.hWnd;
    const UINT id = data.uID;
    const UINT callback = data.uCallbackMessage;
    QObject::connect(icon, &QSystemTrayIcon::activated, window,
                     [window, id, callback](QSystemTrayIcon::ActivationReason reason) {
                         const UINT mouse = MouseMessageFor(reason);
                         if (mouse) PostMessageA(window, callback, id, LPARAM(mouse));
                     });
}

// A StatusNotifierItem host (Plasma, GNOME's AppIndicator extension, most
// panels on D-Bus) shows the menu the icon exports instead of reporting the
// right button: there the icon exports the window's own menu, the same items
// and handlers. An XEmbed notification area reports the press, and the
// window pops its menu up itself.
void ExportWindowMenu(QSystemTrayIcon* icon, HWND window) {
    PopupMenu* menu = AssignedPopupMenu(window);
    if (!menu || !StatusNotifierHostRunning()) return;
    auto* exported = new QMenu(window);
    exported->addActions(menu->actions());
    icon->setContextMenu(exported);
}

BOOL Add(const NOTIFYICONDATA& data) {
    const IconKey key{data.hWnd, data.uID};
    if (!data.hWnd || NotifyIconOf(data.hWnd, data.uID)) return FALSE;
    auto* icon = new QSystemTrayIcon(QCoreApplication::instance());
    if (data.uFlags & NIF_ICON) icon->setIcon(data.hIcon);
    if (data.uFlags & NIF_TIP) icon->setToolTip(TipOf(data));
    if (data.uFlags & NIF_MESSAGE) ReportPresses(icon, data);
    ExportWindowMenu(icon, data.hWnd);
    // Without an icon Qt refuses to show anything; the entry is kept all the
    // same, as the shell keeps an icon whose picture is missing.
    if (!icon->icon().isNull()) icon->show();
    Icons()[key] = icon;
    return QSystemTrayIcon::isSystemTrayAvailable() ? TRUE : FALSE;
}

BOOL Delete(const NOTIFYICONDATA& data) {
    QSystemTrayIcon* icon = NotifyIconOf(data.hWnd, data.uID);
    Icons().erase({data.hWnd, data.uID});
    delete icon;
    return icon ? TRUE : FALSE;
}

}  // namespace

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATA* data) {
    if (!data || data->cbSize != NOTIFYICONDATA_SIZE) return FALSE;
    if (message == NIM_ADD) return Add(*data);
    if (message == NIM_DELETE) return Delete(*data);
    return FALSE;
}

UINT MouseMessageFor(int activationReason) {
    switch (activationReason) {
    case QSystemTrayIcon::Trigger: return WM_LBUTTONDOWN;
    case QSystemTrayIcon::Context: return WM_RBUTTONDOWN;
    case QSystemTrayIcon::DoubleClick: return WM_LBUTTONDBLCLK;
    case QSystemTrayIcon::MiddleClick: return WM_MBUTTONDOWN;
    default: return 0;
    }
}

QSystemTrayIcon* NotifyIconOf(HWND window, UINT id) {
    const auto found = Icons().find({window, id});
    return found == Icons().end() ? nullptr : found->second.data();
}

int NotifyIconCount() {
    int count = 0;
    for (const auto& entry : Icons()) count += entry.second ? 1 : 0;
    return count;
}

bool NotifyIconShown(HWND window, UINT id) {
    const QSystemTrayIcon* icon = NotifyIconOf(window, id);
    if (!icon || !icon->isVisible()) return false;
    return notificationAreaSeam ? notificationAreaSeam() : QSystemTrayIcon::isSystemTrayAvailable();
}

bool StatusNotifierHostRunning() {
    if (statusNotifierHostSeam) return statusNotifierHostSeam();
    // What Qt asks before it chooses the D-Bus icon over the XEmbed one.
    const QString watcher = "org.kde.StatusNotifierWatcher";
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(watcher)) return false;
    QDBusInterface properties(watcher, "/StatusNotifierWatcher", watcher, bus);
    return properties.property("IsStatusNotifierHostRegistered").toBool();
}

}  // namespace platform
