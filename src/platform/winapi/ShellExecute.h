#pragma once
// The shell's actions on a file: "open" starts the application that the
// desktop associates with the file.

#include "WinTypes.h"

namespace platform {

constexpr int SW_SHOWNORMAL = 1;

// The results below 33 are failures, as on Windows.
constexpr HINSTANCE ERROR_FILE_NOT_FOUND = 2;
constexpr HINSTANCE SE_ERR_NOASSOC = 31;

// Performs the verb on the file, a path in the system's code page. Only
// "open" is known, with no parameters. The file goes to the desktop as a file
// URL, never through a shell and never as a command-line option, so any name
// opens that file or nothing. Only an existing regular file that is not a
// desktop entry (by its name, its link's target's name or its first bytes) is
// handed over: an empty name, a folder, a fifo, a device or a desktop entry
// opens nothing. Owner, folder and show command are the desktop's business.
// Where the desktop's default application for the file's type is this
// program itself, the next application that opens the type is started (by
// its desktop entry, without a shell), and with none the result is
// SE_ERR_NOASSOC, which the designer does not report: nothing opens, as for
// a path that names no file.
HINSTANCE ShellExecuteA(HWND owner, const char* verb, const char* file, const char* parameters,
                        const char* directory, int showCommand);

}  // namespace platform
