#include "CommandLine.h"

#include "platform/pictures/PictureFormats.h"
#include "platform/pictures/PictureLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace platform {

namespace {

// Qt's own options that take a value, which QApplication reads itself.
const QStringList kQtOptionsWithValue = {"-platform",        "-platformpluginpath",
                                         "-platformtheme",   "-plugin",
                                         "-display",         "-style",
                                         "-stylesheet",      "-session",
                                         "-qwindowgeometry", "-qwindowtitle",
                                         "-qwindowicon",     "-geometry",
                                         "-title",           "-name"};
const QStringList kQtOptions = {"-reverse", "-widgetcount", "-sync", "-nograb", "-dograb"};

bool IsOption(const QString& argument) { return argument.size() > 1 && argument.startsWith('-'); }

// Qt's options take one dash or two.
QString OneDash(const QString& option) { return option.startsWith("--") ? option.mid(1) : option; }

}  // namespace

CommandLine ReadCommandLine(const QStringList& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    QStringList paths;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (optionsEnded || !IsOption(argument)) {
            paths << argument;
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            return {CommandLine::Action::Help, {}};
        } else if (argument == "-v" || argument == "--version") {
            return {CommandLine::Action::Version, {}};
        } else if (kQtOptionsWithValue.contains(OneDash(argument).section('=', 0, 0))) {
            if (!argument.contains('=')) ++i;
        } else if (!kQtOptions.contains(OneDash(argument))) {
            return {CommandLine::Action::Usage, {}};
        }
    }
    if (paths.size() > 1) return {CommandLine::Action::Usage, {}};
    if (!paths.isEmpty()) line.path = paths.constFirst();
    return line;
}

StartPlace StartPlaceFor(const QString& path) {
    StartPlace place;
    if (path.isEmpty()) return place;
    const QFileInfo info(path);
    if (info.isDir()) {
        place.folder = info.absoluteFilePath();
    } else if (info.isFile() && IsPictureFileName(path)) {
        place.folder = info.absolutePath();
        place.picture = info.absoluteFilePath();
    } else {
        place.refused = true;
    }
    return place;
}

QString HelpText(const QString& programName) {
    return UsageText(programName) +
           "\n"
           "Compone una schermata: una finestra massimizzata con un'immagine di sfondo,\n"
           "o un colore, e un testo scritto sopra, preparata nella finestra Designer.\n"
           "\n"
           "  IMMAGINE       un'immagine (" VELLAMORA_PICTURE_EXTENSION_TEXT ") come sfondo;\n"
           "                 le gallerie elencano la sua cartella\n"
           "  CARTELLA       la cartella di cui le gallerie elencano testi e immagini\n"
           "                 (senza argomenti: la cartella in cui il programma parte)\n"
           "  -h, --help     mostra questo aiuto ed esce\n"
           "  -v, --version  mostra la versione ed esce\n"
           "\n"
           "L'immagine predefinita viene dalla chiave \"desktop\" della sezione [ini] del\n"
           "primo file di impostazioni trovato: accanto al programma (vellamora.ini),\n"
           "poi $XDG_CONFIG_HOME/vellamora/vellamora.ini, poi vellamora/vellamora.ini\n"
           "in ogni cartella di $XDG_CONFIG_DIRS. Vedere vellamora(1).\n";
}

QString VersionText() { return QString("vellamora %1\n").arg(VELLAMORA_VERSION); }

QString UsageText(const QString& programName) {
    return QString("Uso: %1 [IMMAGINE | CARTELLA]\n").arg(programName);
}

QString NoDisplayText(const QString& programName) {
    return QString("%1: nessuno schermo su cui mostrare le finestre (né DISPLAY né "
                   "WAYLAND_DISPLAY sono impostate)\n")
        .arg(programName);
}

QString RefusedPathText(const QString& path) {
    return QString("Impossibile aprire \"%1\": non è né una cartella né un'immagine")
        .arg(QDir::toNativeSeparators(path));
}

bool DisplayNamed() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void PreferX11WhereOffered() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
}

int AnswerCommandLine(const CommandLine& line, const QString& programName) {
    switch (line.action) {
    case CommandLine::Action::Help: std::fputs(qPrintable(HelpText(programName)), stdout); return 0;
    case CommandLine::Action::Version: std::fputs(qPrintable(VersionText()), stdout); return 0;
    case CommandLine::Action::Usage:
        std::fputs(qPrintable(UsageText(programName)), stderr);
        return 2;
    case CommandLine::Action::Run: break;
    }
    return 0;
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
    std::_Exit(1);
}

}  // namespace

void ExitQuietlyWithoutDisplay(const QString& programName) {
    NameForNoDisplay() = programName;
    qInstallMessageHandler(NoDisplayHandler);
}

void DisplayReached() {
    qInstallMessageHandler(nullptr);
    for (const QString& message : std::exchange(HeldMessages(), {}))
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

bool EnterFolder(const QString& folder) { return folder.isEmpty() || QDir::setCurrent(folder); }

}  // namespace platform
