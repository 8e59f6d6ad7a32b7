#pragma once
// The program's command line: vellamora [PICTURE | FOLDER], --help and
// --version, and what to say when there is no display to show windows on.

#include <QString>
#include <QStringList>

namespace platform {

struct CommandLine {
    enum class Action { Run, Help, Version, Usage };
    Action action = Action::Run;
    QString path;  // the one argument given, as given (empty: none)
};

// Reads the arguments after the program's name. Qt's own options (-platform
// NAME, -display NAME, -style NAME, -reverse...) are left to Qt.
CommandLine ReadCommandLine(const QStringList& arguments);

// What the program starts with for the path given on its command line.
struct StartPlace {
    QString folder;        // the galleries' folder (empty: the working folder)
    QString picture;       // the background picture in place of the settings file's
    bool refused = false;  // the path was neither a folder nor a picture
};
StartPlace StartPlaceFor(const QString& path);

// The texts the program prints: the help and the version on standard output,
// the usage after a wrong option and the missing display on standard error.
QString HelpText(const QString& programName);
QString VersionText();
QString UsageText(const QString& programName);
QString NoDisplayText(const QString& programName);
QString RefusedPathText(const QString& path);

// Prints what --help, --version or a wrong option ask for; the exit status.
int AnswerCommandLine(const CommandLine& line, const QString& programName);

// Whether the environment names a display, or a platform for Qt to use.
bool DisplayNamed();
// On a Wayland desktop that offers X11 too (XWayland), the windows go through
// X11, where their places and the front window are the program's to set;
// QT_QPA_PLATFORM, when set, chooses instead.
void PreferX11WhereOffered();
// A display that is named but cannot be reached ends the program with the
// missing display's line and status 1, instead of Qt's abort. Until the
// application object exists.
void ExitQuietlyWithoutDisplay(const QString& programName);
void DisplayReached();

// Makes the folder the working folder, as if the program had started there
// (the galleries list it); false when it cannot be entered.
bool EnterFolder(const QString& folder);

}  // namespace platform
