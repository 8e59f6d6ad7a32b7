/*
 * Reads one value from an ini file by scanning its decoded text from the top on each call, with
 * nothing cached. A null string from the scan means the key is missing and brings in the default.
 * Found values and defaults alike are cut to the profile buffer's length.
 */
#include "IniFile.h"

#include "TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace platform {

namespace {

QString Unquote(const QString& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

// One place is kept for a terminator, leaving 2047 UTF-16 units; a surrogate pair split by the cut
// loses its first half too.
QString FitBuffer(const QString& value) {
    QString cut = value.left(kProfileBufferSize - 1);
    if (cut.size() < value.size() && cut.back().isHighSurrogate()) cut.chop(1);
    return cut;
}

} // namespace

QString FindIniValue(const QString& text, const QString& section, const QString& key) {
    bool inSection = false;
    for (const QString& raw : text.split(QRegularExpression("\r\n|\r|\n"))) {
        const QString line = raw.trimmed();
        if (line.startsWith('[')) {
            const int close = line.indexOf(']');
            // For "[Desk]" close is 5, so four characters are taken; without a "]" the rest of the
            // line is the name.
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            if (inSection) return QString();  // the first matching section only
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        // Only the first "=" splits, so "a=b=c" gives key "a" and value "b=c".
        const int equals = line.indexOf('=');
        if (!inSection || equals < 0) continue;
        if (line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return FitBuffer(Unquote(line.mid(equals + 1).trimmed()));
    }
    return QString();
}

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    QFile file(fileName_);
    if (!QFileInfo(fileName_).isFile() || !file.open(QIODevice::ReadOnly)) return FitBuffer(defaultValue);
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    const QString value = FindIniValue(DecodeSystemText(bytes), section, key);
    return value.isNull() ? FitBuffer(defaultValue) : value;
}

QString SettingsFileName(const QString& executablePath) {
    // A dot before the last slash belongs to a folder: "/opt/app.d/tool" becomes
    // "/opt/app.d/tool.ini".
    const int slash = executablePath.lastIndexOf('/');
    const int dot = executablePath.lastIndexOf('.');
    const QString stem = dot > slash ? executablePath.left(dot) : executablePath;
    return stem + ".ini";
}

} // namespace platform
