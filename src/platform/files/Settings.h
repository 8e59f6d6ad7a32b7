#pragma once
// The settings file: where it is, what it holds, and its reading at start.
// SettingsKeys() lists every key read, in the order read; the tests check the
// README and the manual page against it. The [desk] keys are not named here
// but given: they are the composition's, a row each of its table
// (StartComposition.cpp), so a new [desk] key is a row there, documented. A
// key of another section is a field of Settings and a line of kFieldKeys
// (Settings.cpp).

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

namespace platform {

// What the settings file held at start. A key the file does not set is a
// null string (absent, under [desk]); one it sets to nothing is an empty
// string.
struct Settings {
    QString desktop;  // the default background picture's path
    // [desk]: a composition given at start (StartComposition.h), as written,
    // by key: "fit" → "1".
    std::map<QString, QString> desk;
};

struct SettingsKey {
    const char* section;
    QString key;
};

// Every key the program reads, in the order it reads them: [ini]'s, then
// the [desk] keys named.
std::vector<SettingsKey> SettingsKeys(const QStringList& deskKeys);

// Reads each of those keys with readKey(section, key), the settings file's
// value of the key or a null string; a [desk] key that reads null is left out.
using SettingsKeyReader = std::function<QString(const QString& section, const QString& key)>;
Settings ReadSettings(const SettingsKeyReader& readKey, const QStringList& deskKeys);

// The settings file's name: the executable's full path with its extension
// replaced by ".ini" (added when it has none).
QString SettingsFileName(const QString& executablePath);

// Where the settings file may be, in the order it is looked for: beside the
// executable, then vellamora/vellamora.ini in $XDG_CONFIG_HOME (default
// ~/.config) and in each folder of $XDG_CONFIG_DIRS (default /etc/xdg).
QStringList SettingsFilePlaces(const QString& executablePath);
// The first of those places that holds a file; the one beside the executable
// when none does, or when looking takes longer than kIniFileTime (a folder
// that hangs: the file counts as missing, as it would there).
QString FindSettingsFile(const QString& executablePath);

}  // namespace platform
