/*
 * Looks up one key of one section in an ini file and falls back to a default. ReadString fetches
 * the bytes within its bounds, LookUpInFile splits and decodes them, and IniLookup::Feed judges
 * line after line until it returns true. FindIniValue drives the same lookup over text already
 * decoded. A null value stands for a missing key throughout.
 */
#include "IniFile.h"

#include "BoundedRead.h"
#include "platform/core/TextCodec.h"

#include <algorithm>

namespace platform {

namespace {

// Strips one matching pair; the size check keeps a lone quote from serving as both ends.
QString Unquote(const QString& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

QString FitBuffer(const QString& value) {
    QString cut = value.left(kProfileBufferSize - 1);
    // A cut at 2047 units may split a surrogate pair; the orphaned first half goes too, leaving
    // 2046.
    if (cut.size() < value.size() && cut.back().isHighSurrogate()) cut.chop(1);
    return cut;
}

}  // namespace

IniLookup::IniLookup(const QString& section, const QString& key) : section_(section), key_(key) {}

bool IniLookup::Feed(QStringView raw) {
    const QStringView line = raw.trimmed();
    if (line.startsWith(u'[')) {
        const qsizetype close = line.indexOf(u']');
        // For "[desk]" close is 5, so 4 characters are taken; without a bracket, -1 takes the
        // rest.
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

// Feeds the file's lines to the lookup in order. A line longer than
// kMaxIniLineBytes is cut there: no key and no value that matters is that long.
QString LookUpInFile(const QByteArray& bytes, IniLookup& lookup) {
    qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (start <= bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
        // Only the fed part is cut: end still marks the real line break, so the next line starts
        // correctly.
        const QByteArray line = bytes.mid(start, std::min(end - start, kMaxIniLineBytes));
        if (lookup.Feed(DecodeSystemText(line))) break;
        start = end + 1;
    }
    return lookup.Value();
}

}  // namespace

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const std::optional<QByteArray> bytes = ReadWithin(fileName_, kMaxIniFileBytes, kIniFileTime);
    if (!bytes) return FitBuffer(defaultValue);
    IniLookup lookup(section, key);
    const QString value = LookUpInFile(*bytes, lookup);
    // Tests for null, not empty, so a key set to nothing overrides the default.
    return value.isNull() ? FitBuffer(defaultValue) : value;
}

}  // namespace platform
