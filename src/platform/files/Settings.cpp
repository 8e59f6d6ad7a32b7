/*
 * Turns the settings file into a Settings value and works out where that file is. One table,
 * kFieldKeys, drives both the list of keys and their reading, while the caller supplies the [desk]
 * keys and the function that fetches values. FindSettingsFile picks among the candidates of
 * SettingsFilePlaces, the first of which comes from SettingsFileName.
 */
#include "Settings.h"

#include "BoundedRead.h"
#include "IniFile.h"
#include "platform/core/TextCodec.h"

#include <QDir>
#include <utility>

namespace platform {

namespace {

// The keys of the sections other than [desk], each read into its field.
const struct {
    const char* section;
    const char* key;
    // ReadSettings stores the value through this member pointer, so a new row needs no further
    // code there.
    QString Settings::*field;
} kFieldKeys[] = {
    {"ini", "desktop", &Settings::desktop},
};

const char* const kDeskSection = "desk";

}  // namespace

std::vector<SettingsKey> SettingsKeys(const QStringList& deskKeys) {
    std::vector<SettingsKey> keys;
    for (const auto& known : kFieldKeys)
        keys.push_back({known.section, QString::fromLatin1(known.key)});
    // Table first, then [desk], as in ReadSettings: the two orders must change together.
    for (const QString& key : deskKeys) keys.push_back({kDeskSection, key});
    return keys;
}

Settings ReadSettings(const SettingsKeyReader& readKey, const QStringList& deskKeys) {
    Settings settings;
    for (const auto& known : kFieldKeys)
        settings.*known.field =
            readKey(QString::fromLatin1(known.section), QString::fromLatin1(known.key));
    for (const QString& key : deskKeys) {
        QString value = readKey(QString::fromLatin1(kDeskSection), key);
        if (!value.isNull()) settings.desk[key] = std::move(value);
    }
    return settings;
}

QString SettingsFileName(const QString& executablePath) {
    const int slash = executablePath.lastIndexOf('/');
    const int dot = executablePath.lastIndexOf('.');
    // A dot in a folder's name is no extension: in "/opt/app.d/tool" the dot is at 8 and the last
    // slash at 10, so nothing is cut.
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
    // Filtered before the empty check, so a list holding only relative folders also falls back to
    // /etc/xdg.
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
    // No result (time ran out) and -1 (no file) both give the first place, which exists because
    // SettingsFilePlaces starts its list with it.
    return found && *found >= 0 ? places[*found] : places.constFirst();
}

}  // namespace platform
