#pragma once
// The settings file: where it is, what it holds, and its reading at start.
// Each key is a field of Settings and a line of SettingsKeys(): that line is
// what reads the key, and what the tests check the README and the manual
// page against, so a new key is added there and documented, nothing else.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace platform {

// What the settings file held at start. A key the file does not set is a
// null string; one it sets to nothing is an empty string.
struct Settings {
    QString desktop;  // the default background picture's path
    // [desk]: a composition given at start (StartComposition.h), as written.
    QString deskTextFile;
    QString deskText;
    QString deskFit;
    QString deskProportional;
    QString deskPicture;
    QString deskCentre;
    QString deskBackground;
    QString deskTextColour;
    QString deskFont;
    QString deskScreen;
    QString deskFullScreen;
    QString deskShow;
    QString deskFollow;
};

struct SettingsKey {
    const char* section;
    const char* key;
    QString Settings::*field;
};

// Every key the program reads, in the order it reads them.
const std::vector<SettingsKey>& SettingsKeys();

// Fills each field with readKey(section, key), the settings file's value of
// the key or a null string.
using SettingsKeyReader = std::function<QString(const QString& section, const QString& key)>;
Settings ReadSettings(const SettingsKeyReader& readKey);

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
