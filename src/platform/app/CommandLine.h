#pragma once
// The program's command line: vellamora [OPTION...] [PICTURE | FOLDER],
// --help and --version, what the path given on it stands for, and what it
// prints. The composition's options are StartComposition.h's.

#include "StartComposition.h"

#include <QString>
#include <QStringList>

namespace platform {

struct CommandLine {
    enum class Action { Run, Help, Version, Usage };
    Action action = Action::Run;
    QString path;         // the one argument given, as given (empty: none)
    QString wrongOption;  // with Usage: the option not understood (empty: none)
    QString lacksValue;   // with Usage: the option given without its value
    DeskValues desk;      // the composition's options, by their [desk] key
};

// The arguments after the program's name, as the system passed them.
QStringList CommandLineArguments(int argc, const char* const* argv);
// The name the program was started by, without its folder.
QString ProgramName(const char* argv0);

// Reads the arguments after the program's name. Qt's own options (-platform
// NAME, -display NAME, -style NAME, -reverse...) are left to Qt.
CommandLine ReadCommandLine(const QStringList& arguments);

// What the program starts with for the path given on its command line.
struct StartPlace {
    QString folder;        // the galleries' folder (empty: the working folder)
    QString picture;       // the background picture in place of the settings file's
    bool refused = false;  // the path was not taken: the program starts as without it
    QString refusal;       // why, in the one line the user is shown
};
// A folder that cannot be listed and entered is refused, as is anything
// that is neither a folder nor a picture of the table.
StartPlace StartPlaceFor(const QString& path);

// The texts the program prints: the help and the version on standard output,
// the usage after a wrong option on standard error; the lines that say why
// a path was refused.
QString HelpText(const QString& programName);
QString VersionText();
QString UsageText(const QString& programName);
QString WrongOptionText(const QString& programName, const QString& option);
QString LacksValueText(const QString& programName, const QString& option);
QString RefusedPathText(const QString& path);
QString UnreadableFolderText(const QString& path);

// Prints what --help, --version or a wrong option ask for; the exit status.
int AnswerCommandLine(const CommandLine& line, const QString& programName);

}  // namespace platform
