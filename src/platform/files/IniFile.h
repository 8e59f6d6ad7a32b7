#pragma once
// The settings-file reader, with the semantics of the Windows private-profile
// service: section and key matched without regard to case, the value trimmed
// (and unquoted), a 2048-character buffer, and the default for whatever is
// missing. The file is read line by line, never whole: its size costs time,
// not memory.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace platform {

class IniFile {
public:
    explicit IniFile(const QString& fileName) : fileName_(fileName) {}
    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue) const;

private:
    QString fileName_;
};

constexpr int kProfileBufferSize = 2048;

// The longest line the reader keeps: a key and a value cut to the buffer
// fit with room to spare, even in four-byte characters.
constexpr qsizetype kMaxIniLineBytes = qsizetype{16} * kProfileBufferSize;

// Looks one key up, fed the lines of an ini file in order; the file is read
// while Feed() returns false.
class IniLookup {
public:
    IniLookup(const QString& section, const QString& key);
    // True once the value is known: found, or the section it belongs to over.
    bool Feed(QStringView raw);
    // The value, cut to the buffer; a null string when missing.
    QString Value() const { return value_; }

private:
    QString section_;
    QString key_;
    bool inSection_ = false;
    QString value_;
};

// Looks the key up in the text of an ini file; a null string when missing.
QString FindIniValue(const QString& text, const QString& section, const QString& key);

// The settings file's name: the executable's full path with its extension
// replaced by ".ini" (added when it has none).
QString SettingsFileName(const QString& executablePath);

// Where the settings file may be, in the order it is looked for: beside the
// executable, then vellamora/vellamora.ini in $XDG_CONFIG_HOME (default
// ~/.config) and in each folder of $XDG_CONFIG_DIRS (default /etc/xdg).
QStringList SettingsFilePlaces(const QString& executablePath);
// The first of those places that holds a file; the one beside the executable
// when none does.
QString FindSettingsFile(const QString& executablePath);

}  // namespace platform
