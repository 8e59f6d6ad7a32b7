#pragma once
// Starting an application by its desktop entry, with one file, as a desktop
// does but without a shell: the entry's Exec line split as the desktop entry
// rules quote it, the file given as one argument whatever its name.

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// The Exec line's words with the file in place of %f, %F, %u or %U (as a path,
// one argument, never split or read again), "%%" as "%", and every other field
// code left out. A line without a file's field code gets the file at the end.
// Nothing for a line that does not split (an unterminated quote) or is empty.
std::optional<QStringList> ExecArguments(const QString& exec, const QString& file);

// The entry's Exec value, its escapes undone; empty when the entry is not
// one that may be started (no Exec, Hidden, not an Application).
QString DesktopEntryExec(const QString& entryPath);

// Starts the entry's application on the file, detached; false when it
// could not be started.
bool LaunchDesktopEntry(const QString& entryPath, const QString& file);

}  // namespace platform
