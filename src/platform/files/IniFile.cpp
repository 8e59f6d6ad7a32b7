#include "IniFile.h"

#include "platform/core/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

QString Unquote(const QString& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

QString FitBuffer(const QString& value) {
    QString cut = value.left(kProfileBufferSize - 1);
    if (cut.size() < value.size() && cut.back().isHighSurrogate()) cut.chop(1);
    return cut;
}

}  // namespace

IniLookup::IniLookup(const QString& section, const QString& key) : section_(section), key_(key) {}

bool IniLookup::Feed(QStringView raw) {
    const QStringView line = raw.trimmed();
    if (line.startsWith(u'[')) {
        const qsizetype close = line.indexOf(u']');
        const QStringView name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
        if (inSection_) return true;  // the first matching section only
        inSection_ = name.compare(section_, Qt::CaseInsensitive) == 0;
        return false;
    }
    const qsizetype equals = line.indexOf(u'=');
    if (!inSection_ || equals < 0) return false;
    if (line.left(equals).trimmed().compare(key_, Qt::CaseInsensitive) != 0) return false;
    value_ = FitBuffer(Unquote(line.mid(equals + 1).trimmed().toString()));
    return true;
}

QString FindIniValue(const QString& text, const QString& section, const QString& key) {
    IniLookup lookup(section, key);
    for (const QStringView line : QStringView(text).tokenize(u'\n')) {
        for (const QStringView part : line.tokenize(u'\r'))
            if (lookup.Feed(part)) return lookup.Value();
    }
    return lookup.Value();
}

namespace {

// Feeds the file to the lookup one line at a time, so memory stays bounded
// whatever the file holds. A line longer than kMaxIniLineBytes is cut there:
// no key and no value that matters is that long.
QString LookUpInFile(QFile& file, IniLookup& lookup) {
    QByteArray line;
    char chunk[65536];
    bool first = true;
    auto endLine = [&] {
        if (first && line.startsWith("\xEF\xBB\xBF")) line.remove(0, 3);
        first = false;
        const bool found = lookup.Feed(DecodeSystemText(line));
        line.clear();
        return found;
    };
    for (qint64 got; (got = file.read(chunk, sizeof chunk)) > 0;) {
        for (qint64 i = 0; i < got; ++i) {
            const char c = chunk[i];
            if (c == '\n' || c == '\r') {
                if (endLine()) return lookup.Value();
            } else if (line.size() < kMaxIniLineBytes) {
                line += c;
            }
        }
    }
    endLine();
    return lookup.Value();
}

}  // namespace

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    QFile file(fileName_);
    if (!QFileInfo(fileName_).isFile() || !file.open(QIODevice::ReadOnly))
        return FitBuffer(defaultValue);
    IniLookup lookup(section, key);
    const QString value = LookUpInFile(file, lookup);
    return value.isNull() ? FitBuffer(defaultValue) : value;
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
    for (const QString& place : places)
        if (QFileInfo(place).isFile()) return place;
    return places.constFirst();
}

}  // namespace platform
