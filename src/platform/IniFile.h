#pragma once
// The settings-file reader, with the semantics of the Windows private-profile
// service: section and key matched without regard to case, the value trimmed
// (and unquoted), a 2048-character buffer, and the default for whatever is
// missing.

#include <QString>

namespace platform {

class IniFile {
public:
    explicit IniFile(const QString& fileName) : fileName_(fileName) {}
    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue) const;

private:
    QString fileName_;
};

// Looks the key up in the text of an ini file; a null string when missing.
QString FindIniValue(const QString& text, const QString& section, const QString& key);

constexpr int kProfileBufferSize = 2048;

// The settings file's name: the executable's full path with its extension
// replaced by ".ini" (added when it has none).
QString SettingsFileName(const QString& executablePath);

} // namespace platform
