#pragma once
// Qt's Wayland platform comes in a package of its own (qt6-wayland), which the
// program's package recommends rather than requires: through X11 the program
// never needs it. Where only Wayland is offered it does, and without it Qt
// would only say that the display cannot be reached.

#include <QString>
#include <QStringList>

namespace platform {

// Only a Wayland display is named: WAYLAND_DISPLAY, with neither DISPLAY nor
// QT_QPA_PLATFORM, so Qt starts on its Wayland platform or on none.
bool OnlyWaylandOffered();

// The folders Qt loads its platform plugins from.
QStringList PlatformPluginFolders();

// Whether one of the folders holds one of Qt's Wayland platform plugins.
bool HoldsWaylandPlugin(const QStringList& folders);

// The line on standard error that says what is missing and how to get it.
QString NoWaylandPluginText(const QString& programName);

// Where only Wayland is offered and Qt has no plugin for it, says so and
// returns false; true where the program can go on to start Qt.
bool WaylandPluginFoundWhereNeeded(const QString& programName);

}  // namespace platform
