#pragma once
// Small fixtures made on the spot: files with given bytes, and the kinds of
// directory entries that are not regular files.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
}

// Replaces the file's bytes with as many bytes of nothing, its modification
// time kept: only a picture kept from before can still show it.
inline void SpoilKeepingStamp(const QString& path) {
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(int(info.size()), 'x')) < 0 ||
        !file.flush() ||  // before the time is set, or the write would change it
        !file.setFileTime(modified, QFileDevice::FileModificationTime))
        qFatal("cannot spoil the fixture %s", qPrintable(path));
}

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
    return file.readAll();
}

// A file whose name is the given bytes, valid UTF-8 or not, removed with the
// object: Qt's own folder tools cannot name it, nor remove it.
class RawNamedFile {
public:
    RawNamedFile(const QByteArray& path, const QByteArray& bytes) : path_(path) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.constData(), bytes.size()) != bytes.size())
            qFatal("cannot write a fixture");
        ::close(fd);
    }
    ~RawNamedFile() { ::unlink(path_.constData()); }
    RawNamedFile(const RawNamedFile&) = delete;
    RawNamedFile& operator=(const RawNamedFile&) = delete;

private:
    QByteArray path_;
};

// Every name in the folder, as bytes.
inline QList<QByteArray> RawEntries(const QString& folder) {
    QList<QByteArray> names;
    DIR* entries = ::opendir(QFile::encodeName(folder).constData());
    while (const dirent* entry = entries ? ::readdir(entries) : nullptr)
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            names << entry->d_name;
    if (entries) ::closedir(entries);
    std::sort(names.begin(), names.end());
    return names;
}

inline void MakeFifo(const QString& path) {
    if (::mkfifo(QFile::encodeName(path).constData(), 0644) != 0) qFatal("mkfifo failed");
}

// A bound socket leaves its entry behind; the descriptor is not needed.
inline void MakeSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || name.size() >= qsizetype(sizeof address.sun_path)) qFatal("socket path too long");
    std::memcpy(address.sun_path, name.constData(), name.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        qFatal("bind failed");
    ::close(fd);
}

inline void MakeLink(const QString& target, const QString& path) {
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) != 0)
        qFatal("symlink failed");
}

// Lowers the largest file this process may write, so that a write stops part
// way as it does on a full disk; the old limit comes back with the object.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);  // fail with EFBIG, not a signal
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};
