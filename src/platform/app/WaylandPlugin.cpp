/*
 * Works out, from environment variables and the plugin files on disk, whether Qt can start where
 * Wayland is the one display offered. WaylandPluginFoundWhereNeeded() ties the steps together: the
 * plugin folders are searched only when the environment check holds, and one line goes to standard
 * error when they hold no match.
 */
#include "platform/app/WaylandPlugin.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace platform {

bool OnlyWaylandOffered() {
    // A variable set to the empty string counts as not set.
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
           qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

QStringList PlatformPluginFolders() {
    QStringList folders;
    // QT_QPA_PLATFORM_PLUGIN_PATH is looked in first, then Qt's library paths
    // (its own plugins and QT_PLUGIN_PATH).
    const QString platformPath = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!platformPath.isEmpty()) folders << platformPath;
    for (const QString& path : QCoreApplication::libraryPaths()) folders << path + "/platforms";
    return folders;
}

bool HoldsWaylandPlugin(const QStringList& folders) {
    // libqwayland-generic.so, libqwayland-egl.so, ...: any of them starts Qt.
    const QStringList plugins{"libqwayland-*.so"};
    for (const QString& folder : folders) {
        // A folder that does not exist lists as empty, so it is passed over like one without the
        // plugin.
        if (!QDir(folder).entryList(plugins, QDir::Files).isEmpty()) return true;
    }
    return false;
}

QString NoWaylandPluginText(const QString& programName) {
    return QString("%1: c'è solo lo schermo Wayland %2 (DISPLAY non è impostata) e manca la "
                   "piattaforma Wayland di Qt: installare il pacchetto qt6-wayland\n")
        .arg(programName, qEnvironmentVariable("WAYLAND_DISPLAY"));
}

bool WaylandPluginFoundWhereNeeded(const QString& programName) {
    if (!OnlyWaylandOffered() || HoldsWaylandPlugin(PlatformPluginFolders())) return true;
    std::fputs(qPrintable(NoWaylandPluginText(programName)), stderr);
    return false;
}

}  // namespace platform
