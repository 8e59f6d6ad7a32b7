#include "CommandLine.h"

#include "platform/core/FileNames.h"
#include "platform/core/TextCodec.h"
#include "platform/pictures/PictureFormats.h"
#include "platform/pictures/PictureLoader.h"

#include <cstdio>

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
            return {CommandLine::Action::Help, {}, {}};
        } else if (argument == "-v" || argument == "--version") {
            return {CommandLine::Action::Version, {}, {}};
        } else if (kQtOptionsWithValue.contains(OneDash(argument).section('=', 0, 0))) {
            if (!argument.contains('=')) ++i;
        } else if (!kQtOptions.contains(OneDash(argument))) {
            return {CommandLine::Action::Usage, {}, argument};
        }
    }
    if (paths.size() > 1) return {CommandLine::Action::Usage, {}, {}};
    if (!paths.isEmpty()) line.path = paths.constFirst();
    return line;
}

QStringList CommandLineArguments(int argc, const char* const* argv) {
    QStringList arguments;
    // A path is bytes: decoded so that it gives back its own, valid UTF-8 or not.
    for (int i = 1; i < argc; ++i) arguments << DecodeFileName(argv[i]);
    return arguments;
}

QString ProgramName(const char* argv0) { return QString::fromLocal8Bit(argv0).section('/', -1); }

namespace {

StartPlace Refused(const QString& refusal) { return {{}, {}, true, refusal}; }

}  // namespace

StartPlace StartPlaceFor(const QString& path) {
    StartPlace place;
    if (path.isEmpty()) return place;
    // Asked by the path's bytes, so a name that is not valid UTF-8 is found.
    const FileFacts facts = FactsOf(path);
    if (facts.isFolder) {
        // The galleries list the folder and the program starts in it.
        if (!CanListAndEnter(path)) return Refused(UnreadableFolderText(path));
        place.folder = AbsoluteFileName(path);
    } else if (facts.isFile && IsPictureFileName(path)) {
        place.folder = AbsoluteFolderOf(path);
        place.picture = AbsoluteFileName(path);
    } else {
        return Refused(RefusedPathText(path));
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

QString RefusedPathText(const QString& path) {
    return QString("Impossibile aprire \"%1\": non è né una cartella né un'immagine")
        .arg(DisplayFileName(path));
}

QString UnreadableFolderText(const QString& path) {
    return QString("Impossibile aprire la cartella \"%1\": non si può leggere")
        .arg(DisplayFileName(path));
}

QString WrongOptionText(const QString& programName, const QString& option) {
    return QString("%1: opzione sconosciuta \"%2\"\n").arg(programName, option);
}

int AnswerCommandLine(const CommandLine& line, const QString& programName) {
    switch (line.action) {
    case CommandLine::Action::Help: std::fputs(qPrintable(HelpText(programName)), stdout); return 0;
    case CommandLine::Action::Version: std::fputs(qPrintable(VersionText()), stdout); return 0;
    case CommandLine::Action::Usage:
        if (!line.wrongOption.isEmpty())
            std::fputs(qPrintable(WrongOptionText(programName, line.wrongOption)), stderr);
        std::fputs(qPrintable(UsageText(programName)), stderr);
        return 2;
    case CommandLine::Action::Run: break;
    }
    return 0;
}

}  // namespace platform
