#include "Settings.h"

#include "BoundedRead.h"
#include "IniFile.h"
#include "platform/core/TextCodec.h"

#include <QDir>

namespace platform {

const std::vector<SettingsKey>& SettingsKeys() {
    static const std::vector<SettingsKey> kKeys = {
        {"ini", "desktop", &Settings::desktop},
        {"desk", "text-file", &Settings::deskTextFile},
        {"desk", "text", &Settings::deskText},
        {"desk", "fit", &Settings::deskFit},
        {"desk", "proportional", &Settings::deskProportional},
        {"desk", "picture", &Settings::deskPicture},
        {"desk", "centre", &Settings::deskCentre},
        {"desk", "background", &Settings::deskBackground},
        {"desk", "text-colour", &Settings::deskTextColour},
        {"desk", "font", &Settings::deskFont},
        {"desk", "screen", &Settings::deskScreen},
        {"desk", "full-screen", &Settings::deskFullScreen},
        {"desk", "show", &Settings::deskShow},
        {"desk", "follow", &Settings::deskFollow},
    };
    return kKeys;
}

Settings ReadSettings(const SettingsKeyReader& readKey) {
    Settings settings;
    for (const SettingsKey& key : SettingsKeys())
        settings.*key.field =
            readKey(QString::fromLatin1(key.section), QString::fromLatin1(key.key));
    return settings;
}

QString SettingsFileName(const QString& executablePath) {
    const int slash = executablePath.lastIndexOf('/');
    const int dot = executablePath.lastIndexOf('.');
    const QString stem = dot > slash ? executablePath.left(dot) : executablePath;
    return stem + ".ini";
}

QStringList SettingsFilePlaces(const QString& executablePath) {
    const QString name = "/vellamora/vellamora.ini";
    QStringList places{SettingsFileName(executablePath)};
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative folders in these variables are to be ignored.
    if (QDir::isAbsolutePath(home))
        places << QDir::cleanPath(home) + name;
    else
        places << QDir::homePath() + "/.config" + name;
    QStringList dirs = qEnvironmentVariable("XDG_CONFIG_DIRS").split(':', Qt::SkipEmptyParts);
    dirs.removeIf([](const QString& dir) { return !QDir::isAbsolutePath(dir); });
    if (dirs.isEmpty()) dirs << "/etc/xdg";
    for (const QString& dir : dirs) places << QDir::cleanPath(dir) + name;
    return places;
}

QString FindSettingsFile(const QString& executablePath) {
    const QStringList places = SettingsFilePlaces(executablePath);
    std::vector<QByteArray> names;
    for (const QString& place : places) names.push_back(EncodeFileName(place));
    // Each place is looked at on a thread of its own: a folder that hangs
    // holds that thread, never the start.
    const std::optional<int> found = WaitAtMost<int>(kIniFileTime, [names] {
        for (size_t i = 0; i < names.size(); ++i)
            if (IsRegularFile(names[i])) return int(i);
        return -1;
    });
    return found && *found >= 0 ? places[*found] : places.constFirst();
}

}  // namespace platform
