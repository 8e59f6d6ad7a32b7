/*
 * Turns the program's arguments into an action, a path and composition values, and produces the
 * Italian texts that answer them. CommandLineArguments decodes argv, ReadCommandLine sorts the
 * result, and AnswerCommandLine prints help, version or a usage error. Reading prints nothing: an
 * error travels in the returned CommandLine with the option at fault. StartPlaceFor then checks
 * the path on disk and gives the start folder and picture, or a refusal text.
 */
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
// Flags without a value, compared whole, so "-reverse=1" is reported as a wrong option.
const QStringList kQtOptions = {"-reverse", "-widgetcount", "-sync", "-nograb", "-dograb"};

// A lone "-" is not an option and so counts as a path.
bool IsOption(const QString& argument) { return argument.size() > 1 && argument.startsWith('-'); }

// Qt's options take one dash or two.
QString OneDash(const QString& option) { return option.startsWith("--") ? option.mid(1) : option; }

CommandLine Answer(CommandLine::Action action) {
    CommandLine line;
    line.action = action;
    return line;
}

// At most one of the two texts is set; with both empty, as for too many paths, only the usage line
// is printed.
CommandLine Usage(const QString& wrongOption, const QString& lacksValue = {}) {
    CommandLine line = Answer(CommandLine::Action::Usage);
    line.wrongOption = wrongOption;
    line.lacksValue = lacksValue;
    return line;
}

// Reads a composition option at arguments[i], its value after "=" or in the
// next argument (then i moves to it); false when the value is missing or a
// flag was given one.
bool ReadDeskOption(const QStringList& arguments, int& i, DeskValues& desk) {
    const QString& argument = arguments[i];
    // Not checked for null: the caller must have found the option by this same name first.
    const DeskOption* option = FindDeskOption(argument.section('=', 0, 0));
    const bool joined = argument.contains('=');
    if (option->flagValue) {
        // The flag's value is stored even when "=" makes the call fail; the caller then drops the
        // whole result.
        desk[option->key] = option->flagValue;
        return !joined;
    }
    if (!joined && i + 1 >= arguments.size()) return false;
    // Only the first "=" separates, so "--text=a=b" gives "a=b". A following argument is taken
    // whatever it looks like: "--text --fit" sets the text to "--fit".
    desk[option->key] = joined ? argument.section('=', 1) : arguments[++i];
    return true;
}

}  // namespace

// Reads from left to right and stops at the first help, version or wrong option: "--help -x" shows
// the help, "-x --help" the usage error.
CommandLine ReadCommandLine(const QStringList& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    QStringList paths;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // After "--" everything is a path, so "-- -photo.png" names a file that starts with a
        // dash.
        if (optionsEnded || !IsOption(argument)) {
            paths << argument;
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            return Answer(CommandLine::Action::Help);
        } else if (argument == "-v" || argument == "--version") {
            return Answer(CommandLine::Action::Version);
        } else if (FindDeskOption(argument.section('=', 0, 0))) {
            // With "=" the failure can only be a flag that was given a value, reported as a wrong
            // option; without it, the value is missing.
            if (!ReadDeskOption(arguments, i, line.desk))
                return argument.contains('=') ? Usage(argument) : Usage({}, argument);
        } else if (kQtOptionsWithValue.contains(OneDash(argument).section('=', 0, 0))) {
            // Skips the value in the next argument, which would otherwise be taken for a path:
            // "-style fusion" uses two arguments, "-style=fusion" one.
            if (!argument.contains('=')) ++i;
        } else if (!kQtOptions.contains(OneDash(argument))) {
            return Usage(argument);
        }
    }
    // Counted after the loop, so a wrong option anywhere before "--" is reported rather than a
    // second path.
    if (paths.size() > 1) return Usage({});
    if (!paths.isEmpty()) line.path = paths.constFirst();
    return line;
}

QStringList CommandLineArguments(int argc, const char* const* argv) {
    QStringList arguments;
    // A path is bytes: decoded so that it gives back its own, valid UTF-8 or not.
    for (int i = 1; i < argc; ++i) arguments << DecodeFileName(argv[i]);
    return arguments;
}

// "/usr/bin/vellamora" gives "vellamora"; a name without a slash is kept whole.
QString ProgramName(const char* argv0) { return QString::fromLocal8Bit(argv0).section('/', -1); }

namespace {

// Filled by position, so the values must keep to the order of StartPlace's members.
StartPlace Refused(const QString& refusal) { return {{}, {}, true, refusal}; }

}  // namespace

// Gives a folder alone, a folder with a picture, or a refusal. Nothing is thrown for a bad path,
// so the caller must look for the refusal.
StartPlace StartPlaceFor(const QString& path) {
    StartPlace place;
    // No path is no error: the place keeps its defaults.
    if (path.isEmpty()) return place;
    // Asked by the path's bytes, so a name that is not valid UTF-8 is found.
    const FileFacts facts = FactsOf(path);
    if (facts.isFolder) {
        // The galleries list the folder and the program starts in it.
        if (!CanListAndEnter(path)) return Refused(UnreadableFolderText(path));
        place.folder = AbsoluteFileName(path);
    } else if (facts.isFile && IsPictureFileName(path)) {
        // "/a/b.png" gives the folder "/a" and the picture "/a/b.png", so the galleries list the
        // picture's neighbours.
        place.folder = AbsoluteFolderOf(path);
        place.picture = AbsoluteFileName(path);
    } else {
        // Reached by a missing path as well as by a file that is no picture.
        return Refused(RefusedPathText(path));
    }
    return place;
}

QString HelpText(const QString& programName) {
    // Only the usage line goes through arg(); the rest is appended, so a "%" in it would need no
    // care.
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
           "La composizione all'avvio, come se la si fosse scelta nel Designer (tra\n"
           "parentesi la chiave della sezione [desk] del file di impostazioni; la riga\n"
           "di comando vince sul file, un valore sbagliato viene segnalato e ignorato):\n"
           "  --text-file FILE      il testo letto dal file (text-file=FILE)\n"
           "  --text TESTO          il testo, \\n per andare a capo (text=TESTO)\n"
           "  --fit                 \"Adatta\" (fit=1)\n"
           "  --proportional        \"Proporzionale\" (proportional=1)\n"
           "  --no-picture          senza \"Immagine\" (picture=0)\n"
           "  --centre              \"Centra\" (centre=1)\n"
           "  --background COLORE   il colore di sfondo, #RRGGBB o un nome come red\n"
           "                        (background=COLORE)\n"
           "  --text-colour COLORE  il colore del testo (text-colour=COLORE)\n"
           "  --font \"FAMIGLIA,DIMENSIONE[,bold][,italic][,underline][,strikeout]\"\n"
           "                        il font del testo, la dimensione in punti (font=...)\n"
           "  --screen NOME|N       lo schermo della schermata: il nome dell'uscita, come\n"
           "                        lo mostra xrandr, o il numero da 1 (screen=NOME|N)\n"
           "  --full-screen         la schermata a schermo intero (full-screen=1)\n"
           "  --show                parte con la schermata già composta, senza l'avviso\n"
           "                        dei crediti e con il Designer nascosto nell'area di\n"
           "                        notifica (show=1)\n"
           "  --follow              segue il file di testo e l'immagine della schermata\n"
           "                        mentre si vede, e le cartelle delle gallerie: un file\n"
           "                        riscritto, sostituito o creato di nuovo si vede subito\n"
           "                        dove il sistema avvisa, se no entro 2 s (follow=1;\n"
           "                        attivo con --show)\n"
           "  --no-follow           non segue i file, anche con --show (follow=0)\n"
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
    // Both values go in with one arg() call, so a "%2" inside the program's name is not replaced
    // in turn.
    return QString("%1: opzione sconosciuta \"%2\"\n").arg(programName, option);
}

QString LacksValueText(const QString& programName, const QString& option) {
    return QString("%1: manca il valore dell'opzione \"%2\"\n").arg(programName, option);
}

// Returns the exit status: 0 after help or version, 2 after a usage error. Requested texts go to
// stdout and errors to stderr, so piped help stays free of them.
int AnswerCommandLine(const CommandLine& line, const QString& programName) {
    switch (line.action) {
    case CommandLine::Action::Help: std::fputs(qPrintable(HelpText(programName)), stdout); return 0;
    case CommandLine::Action::Version: std::fputs(qPrintable(VersionText()), stdout); return 0;
    case CommandLine::Action::Usage:
        if (!line.wrongOption.isEmpty())
            std::fputs(qPrintable(WrongOptionText(programName, line.wrongOption)), stderr);
        if (!line.lacksValue.isEmpty())
            std::fputs(qPrintable(LacksValueText(programName, line.lacksValue)), stderr);
        // The usage line closes every error, after the line naming the option if there is one.
        std::fputs(qPrintable(UsageText(programName)), stderr);
        return 2;
    // Nothing is printed, and the 0 equals that of help, so the caller must tell Run apart by the
    // action.
    case CommandLine::Action::Run: break;
    }
    return 0;
}

}  // namespace platform
