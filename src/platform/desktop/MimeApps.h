#pragma once
// Which applications open a type of file, as the freedesktop MIME
// applications rules say: the mimeapps.list files ([Default Applications],
// [Added Associations], [Removed Associations]) of the configuration and data
// folders, and the applications' own MimeType lists as mimeinfo.cache gathers
// them.

#include <QString>
#include <QStringList>

namespace platform {

struct XdgFolders {
    QString configHome;      // $XDG_CONFIG_HOME (default ~/.config)
    QStringList configDirs;  // $XDG_CONFIG_DIRS (default /etc/xdg)
    QString dataHome;        // $XDG_DATA_HOME (default ~/.local/share)
    QStringList dataDirs;    // $XDG_DATA_DIRS (default /usr/local/share:/usr/share)
    QStringList desktops;    // $XDG_CURRENT_DESKTOP, lower case
};
XdgFolders XdgFoldersFromEnvironment();

// The path of the installed desktop entry with that id ("org.example.A.desktop";
// "kde-a.desktop" may also be kde/a.desktop), the first in the data folders'
// applications folders; empty when none is installed.
QString DesktopEntryPath(const QString& desktopId, const XdgFolders& folders);

// The installed applications that open the type, the default first, then the
// others in the order of preference; each once.
QStringList ApplicationsFor(const QString& mimeType, const XdgFolders& folders);

}  // namespace platform
