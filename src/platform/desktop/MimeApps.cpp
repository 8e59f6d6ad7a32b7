/*
 * Ranks the installed applications for a MIME type from key files read afresh on each call.
 * ReadGroups turns a file into groups of lists, ReadPreferences walks the folders from the most to
 * the least important and gathers default and associated ids, and ApplicationsFor keeps those
 * whose entry DesktopEntryPath can find. Order carries the meaning throughout: an earlier file
 * outranks a later one, and a removal counts only for what is read after it. Nothing is cached or
 * shared between calls, and a file that cannot be opened counts as empty.
 */
#include "MimeApps.h"

#include "DesktopEntry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTextStream>

namespace platform {

namespace {

using Groups = QHash<QString, QHash<QString, QStringList>>;

// Blank items are dropped, so the closing ";" that such lists usually carry adds no empty entry:
// "a;b;" gives a and b.
QStringList ListValue(const QString& value) {
    QStringList items;
    for (const QString& item : value.split(';'))
        if (!item.trimmed().isEmpty()) items << item.trimmed();
    return items;
}

// A key file's groups and their keys, each value as its ";"-separated list.
Groups ReadGroups(const QString& path) {
    Groups groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return groups;
    QTextStream in(&file);
    QString group;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            group = line.mid(1, line.size() - 2);
        } else if (const qsizetype equals = line.indexOf('='); equals > 0 && !group.isEmpty()) {
            // The line is cut at its first "=", so later ones stay in the value. A key repeated in
            // the same group replaces the earlier list instead of adding to it.
            groups[group][line.left(equals).trimmed()] = ListValue(line.mid(equals + 1));
        }
    }
    return groups;
}

// The fallback stands in only for an empty value. Relative paths are skipped, so a value made up
// of nothing but these gives an empty list, not the fallback.
QStringList SplitPaths(const QString& value, const QString& fallback) {
    QStringList paths;
    for (const QString& path : (value.isEmpty() ? fallback : value).split(':'))
        if (QDir::isAbsolutePath(path)) paths << path;
    return paths;
}

QString AbsoluteOr(const QString& value, const QString& fallback) {
    return QDir::isAbsolutePath(value) ? value : fallback;
}

QStringList DataApplicationFolders(const XdgFolders& folders) {
    QStringList applications{folders.dataHome + "/applications"};
    for (const QString& dir : folders.dataDirs) applications << dir + "/applications";
    return applications;
}

// The folders whose mimeapps.list count, the most important first; with
// whether each is an applications folder (which has a mimeinfo.cache too).
QList<QPair<QString, bool>> MimeAppsFolders(const XdgFolders& folders) {
    QList<QPair<QString, bool>> list{{folders.configHome, false}};
    for (const QString& dir : folders.configDirs) list.append({dir, false});
    for (const QString& dir : DataApplicationFolders(folders)) list.append({dir, true});
    return list;
}

// The applications folder's entries that name the type: its mimeinfo.cache,
// or the entries themselves where there is none.
QStringList EntriesNaming(const QString& folder, const QString& mimeType) {
    if (QFile::exists(folder + "/mimeinfo.cache"))
        return ReadGroups(folder + "/mimeinfo.cache").value("MIME Cache").value(mimeType);
    // With no cache every entry below the folder is opened and read. An entry's id is its path
    // relative to the folder with "/" turned into "-", so kde/a.desktop becomes kde-a.desktop, the
    // form that DesktopEntryPath takes apart again.
    QStringList ids;
    QDirIterator entries(folder, {"*.desktop"}, QDir::Files, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (ReadGroups(path).value("Desktop Entry").value("MimeType").contains(mimeType))
            ids << QDir(folder).relativeFilePath(path).replace('/', '-');
    }
    // A directory walk has no fixed order; sorting keeps the order of preference the same from one
    // call to the next.
    ids.sort();
    return ids;
}

bool Installed(const QString& id, const XdgFolders& folders) {
    return !DesktopEntryPath(id, folders).isEmpty();
}

// Both lists hold ids in order of preference and may contain duplicates and applications that are
// not installed; ApplicationsFor sorts that out.
struct Preferences {
    QStringList defaults;
    QStringList associations;
};

// `removed` grows as the walk goes down, so a removal hides an id from the less important files
// and folders but does not take back what a more important one has added. Within one file the
// additions are read first and so survive that file's own removals. Defaults are not checked
// against `removed` here.
Preferences ReadPreferences(const QString& mimeType, const XdgFolders& folders) {
    Preferences found;
    QSet<QString> removed;
    for (const auto& [folder, isApplications] : MimeAppsFolders(folders)) {
        QStringList files;
        // In each folder the files named for the current desktops come before the general one, so
        // with "kde" in the list kde-mimeapps.list outranks mimeapps.list.
        for (const QString& desktop : folders.desktops)
            files << folder + '/' + desktop + "-mimeapps.list";
        files << folder + "/mimeapps.list";
        for (const QString& file : files) {
            const Groups groups = ReadGroups(file);
            found.defaults << groups.value("Default Applications").value(mimeType);
            for (const QString& id : groups.value("Added Associations").value(mimeType))
                if (!removed.contains(id)) found.associations << id;
            for (const QString& id : groups.value("Removed Associations").value(mimeType))
                removed.insert(id);
        }
        if (!isApplications) continue;
        for (const QString& id : EntriesNaming(folder, mimeType))
            if (!removed.contains(id)) found.associations << id;
    }
    return found;
}

}  // namespace

XdgFolders XdgFoldersFromEnvironment() {
    const QString home = QDir::homePath();
    XdgFolders folders;
    folders.configHome = AbsoluteOr(qEnvironmentVariable("XDG_CONFIG_HOME"), home + "/.config");
    folders.configDirs = SplitPaths(qEnvironmentVariable("XDG_CONFIG_DIRS"), "/etc/xdg");
    folders.dataHome = AbsoluteOr(qEnvironmentVariable("XDG_DATA_HOME"), home + "/.local/share");
    folders.dataDirs =
        SplitPaths(qEnvironmentVariable("XDG_DATA_DIRS"), "/usr/local/share:/usr/share");
    for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':'))
        if (!desktop.isEmpty()) folders.desktops << desktop.toLower();
    return folders;
}

// Ids with a "/" are refused, so an id cannot lead out of the applications folders by way of "..".
// Each round of the inner loop turns the leftmost remaining dash into a folder separator, so it
// ends after as many rounds as there are dashes, plus one. All spellings are tried in one folder
// before the next, which lets a more important folder win whatever the spelling.
QString DesktopEntryPath(const QString& desktopId, const XdgFolders& folders) {
    if (desktopId.contains('/') || !desktopId.endsWith(".desktop")) return QString();
    for (const QString& folder : DataApplicationFolders(folders)) {
        // "a-b-c.desktop" may be a-b-c.desktop, a/b-c.desktop or a/b/c.desktop.
        QString relative = desktopId;
        for (;;) {
            if (QFileInfo(folder + '/' + relative).isFile()) return folder + '/' + relative;
            const qsizetype dash = relative.indexOf('-');
            if (dash < 0) break;
            relative[dash] = '/';
        }
    }
    return QString();
}

QStringList ApplicationsFor(const QString& mimeType, const XdgFolders& folders) {
    const Preferences found = ReadPreferences(mimeType, folders);
    QStringList applications;
    // The default is the first listed one that is installed and opens the type.
    for (const QString& id : found.defaults) {
        // Being listed as a default is not enough: the id must also be among the associations, so
        // a default whose association was removed before it was gathered is passed over for the
        // next one.
        if (found.associations.contains(id) && Installed(id, folders)) {
            applications << id;
            break;
        }
    }
    // The check against the result drops both the default already placed first and ids that
    // several folders name.
    for (const QString& id : found.associations)
        if (!applications.contains(id) && Installed(id, folders)) applications << id;
    return applications;
}

}  // namespace platform
