#pragma once
// The settings-file reader, with the semantics of the Windows private-profile
// service: section and key matched without regard to case, the value trimmed
// (and unquoted), a 2048-character buffer, and the default for whatever is
// missing. A settings file is a few short lines: the file is read whole
// when it is no larger than kMaxIniFileBytes and read within kIniFileTime
// (on a thread of its own, so a folder that hangs cannot hold the caller);
// past either bound it counts as missing.

#include <QString>
#include <QStringView>
#include <chrono>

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

// The largest settings file: room for dozens of keys at the buffer's full
// length, and read in well under a millisecond from a local disk.
constexpr qsizetype kMaxIniFileBytes = qsizetype{64} * 1024;
// How long reading it may take: far beyond any disk or working share, and
// short enough that a share that hangs delays the start by only this much.
constexpr std::chrono::milliseconds kIniFileTime{1000};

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

}  // namespace platform
