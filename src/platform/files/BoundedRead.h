#pragma once
// Reading a small file that may sit in a folder that hangs, on a thread of its
// own (platform/core/BoundedWait.h), at most for a given time.

#include "platform/core/BoundedWait.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace platform {

// Reads the file named by its bytes: its content when it is a regular file
// of at most maxBytes bytes that can be opened and read; nullopt otherwise.
std::optional<QByteArray> ReadRegularFile(const QByteArray& nativeName, qsizetype maxBytes);
using FileReader = std::function<std::optional<QByteArray>(const QByteArray&, qsizetype)>;

// A file's name taken for one read that may block; no other read of the file
// starts while it is held. Let go when the read ends (Release, or when the
// claim goes), or when its thread never started.
class FileClaim {
public:
    explicit FileClaim(QByteArray name);
    ~FileClaim() { Release(); }
    FileClaim(const FileClaim&) = delete;
    FileClaim& operator=(const FileClaim&) = delete;

    bool Held() const { return held_; }
    void Release();

private:
    QByteArray name_;
    bool held_ = false;
};

// Reads the file with read, waiting at most bound for it. While an earlier
// read of the same file is still blocked, the file is not read again and
// counts as unreadable at once: a folder that hung once costs the bound once.
std::optional<QByteArray> ReadWithin(const QString& fileName, qsizetype maxBytes,
                                     std::chrono::milliseconds bound,
                                     const FileReader& read = ReadRegularFile,
                                     WaitStyle style = WaitStyle::Blocking);

// Whether the file named by its bytes is a regular file (links followed).
bool IsRegularFile(const QByteArray& nativeName);

}  // namespace platform
