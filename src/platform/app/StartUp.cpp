/*
 * Brings the program to a running QApplication and into its start folder. MakeQtApplication sets
 * the order: the platform is chosen in the environment and the message handler installed before
 * QApplication connects, and DisplayReached puts Qt's own handler back afterwards. Between those
 * two points, the handler works on a static program name and a static list of held messages.
 */
#include "StartUp.h"

#include "WaylandPlugin.h"

#include "platform/core/FileNames.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace platform {

bool DisplayNamed() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

QString NoDisplayText(const QString& programName) {
    return QString("%1: nessuno schermo su cui mostrare le finestre (né DISPLAY né "
                   "WAYLAND_DISPLAY sono impostate)\n")
        .arg(programName);
}

int ReportNoDisplay(const QString& programName) {
    std::fputs(qPrintable(NoDisplayText(programName)), stderr);
    return 1;
}

std::unique_ptr<QApplication> MakeQtApplication(int& argc, char** argv,
                                                const QString& programName) {
    PreferX11WhereOffered();
    ExitQuietlyWithoutDisplay(programName);
    if (!WaylandPluginFoundWhereNeeded(programName)) return nullptr;
    auto qt = std::make_unique<QApplication>(argc, argv);
    DisplayReached();
    return qt;
}

void PreferX11WhereOffered() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    // Takes X11 even in a Wayland session that also offers DISPLAY. QApplication reads the
    // variable while it is built, so a later change would do nothing.
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
}

namespace {

QString& NameForNoDisplay() {
    static QString name;
    return name;
}

// Qt's messages while it connects, said only if it does connect.
QStringList& HeldMessages() {
    static QStringList held;
    return held;
}

// Qt reports a display it cannot reach as a fatal message, then aborts.
void NoDisplayHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        HeldMessages() << message;
        return;
    }
    std::fputs(qPrintable(NameForNoDisplay() + ": impossibile raggiungere lo schermo (" +
                          qEnvironmentVariable("DISPLAY", qEnvironmentVariable("WAYLAND_DISPLAY")) +
                          ")\n"),
               stderr);
    // Ends at once, before Qt can abort, and runs no destructors or exit handlers.
    std::_Exit(1);
}

}  // namespace

void ExitQuietlyWithoutDisplay(const QString& programName) {
    NameForNoDisplay() = programName;
    qInstallMessageHandler(NoDisplayHandler);
}

void DisplayReached() {
    qInstallMessageHandler(nullptr);
    // The list is emptied as it is taken, so a second call prints nothing again.
    for (const QString& message : std::exchange(HeldMessages(), {}))
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

bool EnterFolder(const QString& folder) { return folder.isEmpty() || EnterFolderByName(folder); }

StartPlace EnterStartPlace(const QString& path) {
    StartPlace place = StartPlaceFor(path);
    if (EnterFolder(place.folder)) return place;
    // The place is replaced whole, dropping its picture too. The message names the path as given,
    // or the picture's folder when the path was a picture.
    return {{}, {}, true, UnreadableFolderText(place.picture.isEmpty() ? path : place.folder)};
}

}  // namespace platform
