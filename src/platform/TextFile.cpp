#include "TextFile.h"

#include "Error.h"
#include "TextCodec.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Closes the descriptor on every way out of a routine.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closing can report a write that did not reach the disk.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

QString Reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

[[noreturn]] void FailOpen(const QString& path, int error) {
    throw Error(QString("Cannot open file \"%1\". %2").arg(path, Reason(error)));
}

[[noreturn]] void FailCreate(const QString& path, int error) {
    throw Error(QString("Cannot create file \"%1\". %2").arg(path, Reason(error)));
}

QByteArray ReadAll(int fd, const QString& path) {
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got == 0) return bytes;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) FailOpen(path, errno);
        bytes.append(chunk, got);
    }
}

bool WriteAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t put = ::write(fd, data, left);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return false;
        data += put;
        left -= put;
    }
    return true;
}

// A hidden name, so a file left behind by a crash is never listed.
QByteArray SiblingName(const QString& target) {
    const QString folder = QFileInfo(target).path();
    const QString name = QString(".vellamora-%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
    return QFile::encodeName(folder + '/' + name);
}

// Creates the sibling with the mode a new file gets (the umask applies), or
// the mode of the file it will replace.
int CreateSibling(const QString& target, const struct stat* replaced, QByteArray& sibling) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        sibling = SiblingName(target);
        const int fd = ::open(sibling.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 && replaced) ::fchmod(fd, replaced->st_mode & 07777);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The file that saving replaces: a link's target, so the link stays a link.
QString ResolvedTarget(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

// What rename() would not refuse but the user expects to fail.
void CheckReplaceable(const QString& path, const QByteArray& target, const struct stat& existing) {
    if (S_ISDIR(existing.st_mode)) FailCreate(path, EISDIR);
    if (::access(target.constData(), W_OK) != 0) FailCreate(path, errno);
}

} // namespace

QString NormaliseLineBreaks(const QString& text) {
    QString result;
    result.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            result += QLatin1String("\r\n");
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            result += c;
        }
    }
    return result;
}

QString LoadTextFile(const QString& path) {
    // Non-blocking, so opening a fifo returns at once instead of waiting for a writer.
    Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) FailOpen(path, errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) FailOpen(path, errno);
    if (S_ISDIR(info.st_mode)) FailOpen(path, EISDIR);
    if (!S_ISREG(info.st_mode)) throw Error(QString("Cannot open file \"%1\". Not a regular file").arg(path));
    return NormaliseLineBreaks(DecodeSystemText(ReadAll(file.get(), path)));
}

void SaveTextFile(const QString& path, const QString& text) {
    const QString resolved = ResolvedTarget(path);
    const QByteArray target = QFile::encodeName(resolved);
    struct stat existing {};
    const bool replaces = ::stat(target.constData(), &existing) == 0;
    if (replaces) CheckReplaceable(path, target, existing);

    QByteArray sibling;
    Descriptor file(CreateSibling(resolved, replaces ? &existing : nullptr, sibling));
    if (file.get() < 0) FailCreate(path, errno);
    const bool stored = WriteAll(file.get(), EncodeSystemText(text)) && ::fsync(file.get()) == 0 &&
                        file.Close() && ::rename(sibling.constData(), target.constData()) == 0;
    if (!stored) {
        const int error = errno;
        ::unlink(sibling.constData());
        FailCreate(path, error);
    }
}

} // namespace platform
