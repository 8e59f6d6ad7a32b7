#include "TextFile.h"

#include "platform/core/Error.h"
#include "platform/core/TextCodec.h"
#include "platform/files/BoundedRead.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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
    int Get() const { return fd_; }

private:
    int fd_;
};

// The reasons after the file's name, in the words of the program's messages.
const struct {
    int error;
    const char* reason;
} kReasons[] = {
    {EACCES, "accesso negato"},
    {EPERM, "operazione non permessa"},
    {EISDIR, "è una cartella"},
    {ENOTDIR, "una parte del percorso non è una cartella"},
    {ENOSPC, "il disco è pieno"},
    {EDQUOT, "lo spazio concesso all'utente sul disco è esaurito"},
    {EROFS, "il disco è in sola lettura"},
    {EEXIST, "il file esiste già"},
    {EIO, "errore di lettura o scrittura sul disco"},
    {EFBIG, "il file è troppo grande"},
    {ENAMETOOLONG, "il nome è troppo lungo"},
    {ELOOP, "troppi collegamenti simbolici nel percorso"},
    {EMFILE, "troppi file aperti"},
    {ENFILE, "troppi file aperti nel sistema"},
    {ENXIO, "dispositivo o indirizzo inesistente"},
    {ENODEV, "dispositivo inesistente"},
    {ETXTBSY, "il file è in uso"},
    {EBUSY, "il file è occupato"},
    {ENOMEM, "memoria insufficiente"},
    {ESTALE, "il file sulla cartella di rete non è più valido"},
    {EINTR, "operazione interrotta"},
    {ETIMEDOUT, "il file non risponde"},
};

// What fifos, sockets and devices are, which no error number says.
const char* const kNotRegular = "non è un file normale";

QString FailureText(FileAction action, const QString& path, const QString& reason) {
    const QString verb = action == FileAction::Open ? QString("aprire") : QString("salvare");
    return QString("Impossibile %1 il file \"%2\": %3").arg(verb, path, reason);
}

[[noreturn]] void FailOpen(const QString& path, int error) {
    throw Error(FailureText(FileAction::Open, path, FailureReason(FileAction::Open, error)));
}

[[noreturn]] void FailSave(const QString& path, int error) {
    throw Error(FailureText(FileAction::Save, path, FailureReason(FileAction::Save, error)));
}

[[noreturn]] void FailNotRegular(FileAction action, const QString& path) {
    throw Error(FailureText(action, path, kNotRegular));
}

// Reads to the end, failing as soon as the file holds more than the bound:
// a file may grow after its size was checked.
QByteArray ReadBounded(int fd, const QString& path, qint64 expected) {
    QByteArray bytes;
    bytes.reserve(qsizetype(expected));
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got == 0) return bytes;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) FailOpen(path, errno);
        if (bytes.size() + got > kMaxTextFileBytes) FailOpen(path, EFBIG);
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

QByteArray FolderOf(const QByteArray& file) {
    const qsizetype slash = file.lastIndexOf('/');
    if (slash < 0) return ".";
    return slash == 0 ? QByteArray("/") : file.left(slash);
}

// A hidden name, so a file left behind by a crash is never listed.
QByteArray SiblingName(const QByteArray& folder) {
    const QString name =
        QString(".vellamora-%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
    return folder + '/' + QFile::encodeName(name);
}

// The new content goes to a file without a name in the target's folder: if
// the process dies before the file replaces the target, the system frees it
// and nothing is left behind. A file system that cannot make one gets a
// hidden named file, removed when the save fails.
class NewFile {
public:
    NewFile(const QByteArray& folder, const struct stat* replaced) : folder_(folder) {
        fd_ = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) CreateNamed();
        if (fd_ >= 0 && replaced) ::fchmod(fd_, replaced->st_mode & 07777);
    }
    ~NewFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!name_.isEmpty()) ::unlink(name_.constData());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int Get() const { return fd_; }

    // Puts the file in the target's place in one step. False with errno set.
    bool Replace(const QByteArray& target) {
        if (name_.isEmpty() && !Link()) return false;
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0 || ::rename(name_.constData(), target.constData()) != 0) return false;
        name_.clear();
        return true;
    }

private:
    void CreateNamed() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = SiblingName(folder_);
            fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) name_ = name;
            if (fd_ >= 0 || errno != EEXIST) return;
        }
    }

    // rename() cannot take an unnamed file, so it gets a hidden name first;
    // only a kill in the moment between the two calls can leave it behind.
    bool Link() {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = SiblingName(folder_);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(),
                         AT_SYMLINK_FOLLOW) == 0) {
                name_ = name;
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    QByteArray folder_;
    QByteArray name_;  // set while the file has a name of its own
    int fd_ = -1;
};

// The file that saving replaces: a link's target, so the link stays a link.
QByteArray ResolvedTarget(const QByteArray& path) {
    char* canonical = ::realpath(path.constData(), nullptr);
    if (!canonical) return path;
    QByteArray resolved(canonical);
    std::free(canonical);
    return resolved;
}

// What rename() would not refuse but the user expects to fail: replacing a
// folder, a device, a fifo or a socket with a regular file.
void CheckReplaceable(const QString& path, const QByteArray& target, const struct stat& existing) {
    if (S_ISDIR(existing.st_mode)) FailSave(path, EISDIR);
    if (!S_ISREG(existing.st_mode)) FailNotRegular(FileAction::Save, path);
    if (::access(target.constData(), W_OK) != 0) FailSave(path, errno);
}

}  // namespace

QString FailureReason(FileAction action, int error) {
    // A name that does not exist: the file itself when opening, its folder
    // when saving, which makes the file anew.
    if (error == ENOENT)
        return action == FileAction::Open ? "non esiste" : "la cartella non esiste";
    for (const auto& known : kReasons)
        if (known.error == error) return QString::fromUtf8(known.reason);
    const char* symbol = ::strerrorname_np(error);
    return QString("errore del sistema %1").arg(symbol ? QString(symbol) : QString::number(error));
}

qint64 SavedSize(QString text) {
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return NormaliseLineBreaks(text).toUtf8().size();
}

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

namespace {

// The file read and decoded on the calling thread; it may block where the
// folder hangs.
QString ReadTextFileNow(const QString& path) {
    // Non-blocking, so opening a fifo returns at once instead of waiting for a writer.
    Descriptor file(::open(EncodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) FailOpen(path, errno);
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) FailOpen(path, errno);
    if (S_ISDIR(info.st_mode)) FailOpen(path, EISDIR);
    if (!S_ISREG(info.st_mode)) FailNotRegular(FileAction::Open, path);
    if (info.st_size > kMaxTextFileBytes) FailOpen(path, EFBIG);
    return NormaliseLineBreaks(DecodeSystemText(ReadBounded(file.Get(), path, info.st_size)));
}

// What the reading thread hands back: the text, or why it failed.
struct TextRead {
    bool read = false;
    QString textOrReason;
};

}  // namespace

QString LoadTextFile(const QString& path) {
    // On a thread of its own, waited for at most kTextFileTime: a folder that
    // hangs delays the designer by that once, and a file still blocked from
    // before fails at once.
    const auto claim = std::make_shared<FileClaim>(EncodeFileName(path));
    if (!claim->Held()) FailOpen(path, ETIMEDOUT);
    std::function<TextRead()> read = [path, claim] {
        TextRead result;
        try {
            result = {true, ReadTextFileNow(path)};
        } catch (const Error& e) {
            result = {false, e.Message()};
        }
        claim->Release();
        return result;
    };
    const std::optional<TextRead> done =
        WaitAtMost(kTextFileTime, std::move(read), WaitStyle::Answering);
    if (!done) FailOpen(path, ETIMEDOUT);
    if (!done->read) throw Error(done->textOrReason);
    return done->textOrReason;
}

// Hand-written rather than QSaveFile: under a file-size limit Qt 6.4's
// QSaveFile::write() returns a short count without an error and commit()
// then puts the cut file in place of the old one, so a full disk would lose
// the user's file and its reason ("File too large") would be unknown.
void SaveTextFile(const QString& path, const QString& text) {
    // Past a file-size limit the system ends the process unless this signal
    // is ignored; ignored, write() fails with EFBIG, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    const QByteArray target = ResolvedTarget(EncodeFileName(path));
    struct stat existing {};
    const bool replaces = ::stat(target.constData(), &existing) == 0;
    if (replaces) CheckReplaceable(path, target, existing);

    NewFile file(FolderOf(target), replaces ? &existing : nullptr);
    if (file.Get() < 0) FailSave(path, errno);
    const bool stored = WriteAll(file.Get(), EncodeSystemText(text)) &&
                        ::fdatasync(file.Get()) == 0 && file.Replace(target);
    if (!stored) FailSave(path, errno);
}

}  // namespace platform
