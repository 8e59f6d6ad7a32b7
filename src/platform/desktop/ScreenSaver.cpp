/*
 * Keeps the screen saver off through two independent channels, the X server's extension and a
 * D-Bus service, and undoes on release just what was obtained. HoldScreenSaver is the entry point;
 * the one Hold record remembers which channel worked and the cookie needed to give the inhibition
 * back. Either channel may fail without affecting the other.
 */
#include "ScreenSaver.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariant>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace platform {

namespace {

constexpr char kService[] = "org.freedesktop.ScreenSaver";
constexpr char kPath[] = "/org/freedesktop/ScreenSaver";
// A bus that does not answer at once must not hold up the desk screen.
constexpr int kBusTimeoutMs = 1000;

Display* X11Display() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// True only when the request was sent, which tells HoldScreenSaver whether there is a suspension
// to undo. The server counts suspensions per client, so each one needs its own resume.
bool SuspendXScreenSaver(bool suspend) {
    Display* display = X11Display();
    if (!display) return false;
    int event = 0;
    int error = 0;
    if (!XScreenSaverQueryExtension(display, &event, &error)) return false;
    XScreenSaverSuspend(display, suspend ? True : False);
    // Xlib buffers requests; without the flush this one could wait until something else is sent.
    XFlush(display);
    return true;
}

// Blocks the caller until the reply or the timeout; a failure comes back as an error message,
// which Inhibit tells apart by its type.
QDBusMessage CallScreenSaver(const char* method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, kBusTimeoutMs);
}

// The cookie the desktop gave for the inhibition; 0: none held.
uint Inhibit() {
    if (!QDBusConnection::sessionBus().isConnected()) return 0;
    const QDBusMessage reply = CallScreenSaver(
        "Inhibit", {QCoreApplication::applicationName(), QStringLiteral("Desk screen shown")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return 0;
    return reply.arguments().constFirst().toUInt();
}

void UnInhibit(uint cookie) {
    if (cookie != 0 && QDBusConnection::sessionBus().isConnected())
        CallScreenSaver("UnInhibit", {cookie});
}

struct Hold {
    bool held = false;
    bool xSuspended = false;
    uint cookie = 0;
};

Hold& TheHold() {
    static Hold hold;
    return hold;
}

void ReleaseAtExit() {
    if (auto* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, [] { HoldScreenSaver(false); });
}

}  // namespace

void HoldScreenSaver(bool hold) {
    Hold& state = TheHold();
    if (state.held == hold) return;
    // Set before the outcome is known: if neither channel works, further calls with true still
    // return early, and a new attempt needs a release first.
    state.held = hold;
    if (hold) {
        // A static is initialised once, so repeated holds do not connect the quit handler again.
        static const bool kReleasing = (ReleaseAtExit(), true);
        (void)kReleasing;
        state.xSuspended = SuspendXScreenSaver(true);
        state.cookie = Inhibit();
        return;
    }
    if (state.xSuspended) SuspendXScreenSaver(false);
    UnInhibit(state.cookie);
    // Clears the cookie and the flag too, so that a later release cannot give back the same
    // inhibition twice.
    state = Hold{};
}

}  // namespace platform
