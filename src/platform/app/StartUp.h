#pragma once
// Making Qt's application object for the program: the display and the
// platform it goes through, one line instead of Qt's abort when the display
// cannot be reached; and the folder the program starts in.

#include "CommandLine.h"

#include <QApplication>
#include <QString>
#include <memory>

namespace platform {

// Whether the environment names a display, or a platform for Qt to use.
bool DisplayNamed();
// Says there is no display to show windows on; the exit status.
QString NoDisplayText(const QString& programName);
int ReportNoDisplay(const QString& programName);

// Qt's application object, on the platform the program prefers. A display
// that is named but cannot be reached ends the program with one line and
// status 1 instead of Qt's abort; Qt's messages while it connects are said
// once it has. Null, said on standard error, where only Wayland is offered
// and Qt's Wayland platform is not installed.
std::unique_ptr<QApplication> MakeQtApplication(int& argc, char** argv, const QString& programName);

// On a Wayland desktop that offers X11 too (XWayland), the windows go through
// X11, where their places and the front window are the program's to set;
// QT_QPA_PLATFORM, when set, chooses instead.
void PreferX11WhereOffered();
// Until DisplayReached(), a fatal message from Qt ends the program with the
// unreachable display's line and status 1.
void ExitQuietlyWithoutDisplay(const QString& programName);
void DisplayReached();

// Makes the folder the working folder, as if the program had started there
// (the galleries list it); false when it cannot be entered.
bool EnterFolder(const QString& folder);
// Where the path given on the command line starts the program, its folder
// entered; a folder that cannot be entered is refused as one that cannot be
// read.
StartPlace EnterStartPlace(const QString& path);

}  // namespace platform
