#include "BoundedRead.h"

#include "platform/core/TextCodec.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Reads up to limit bytes; fewer only at the end of the file.
std::optional<QByteArray> ReadUpTo(int fd, qsizetype limit) {
    QByteArray bytes(limit, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(limit - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

// The files whose read has not ended yet. Never destroyed: an abandoned
// thread may still end after main() has returned.
struct Pending {
    std::mutex mutex;
    std::set<QByteArray> names;
};
Pending& PendingReads() {
    static auto* pending = new Pending;
    return *pending;
}

}  // namespace

FileClaim::FileClaim(QByteArray name) : name_(std::move(name)) {
    Pending& pending = PendingReads();
    const std::lock_guard<std::mutex> lock(pending.mutex);
    held_ = pending.names.insert(name_).second;
}

void FileClaim::Release() {
    if (!held_) return;
    Pending& pending = PendingReads();
    const std::lock_guard<std::mutex> lock(pending.mutex);
    pending.names.erase(name_);
    held_ = false;
}

bool IsRegularFile(const QByteArray& nativeName) {
    struct stat info {};
    return ::stat(nativeName.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<QByteArray> ReadRegularFile(const QByteArray& nativeName, qsizetype maxBytes) {
    // O_NONBLOCK: a fifo put in the file's place must not hold the open.
    const int fd = ::open(nativeName.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<QByteArray> bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= maxBytes)
        bytes = ReadUpTo(fd, maxBytes + 1);  // one more: a file that grew shows it
    ::close(fd);
    if (bytes && bytes->size() > maxBytes) return std::nullopt;
    return bytes;
}

std::optional<QByteArray> ReadWithin(const QString& fileName, qsizetype maxBytes,
                                     std::chrono::milliseconds bound, const FileReader& read,
                                     WaitStyle style) {
    const QByteArray name = EncodeFileName(fileName);
    if (name.isEmpty()) return std::nullopt;
    auto claim = std::make_shared<FileClaim>(name);
    if (!claim->Held()) return std::nullopt;
    std::function<std::optional<QByteArray>()> readThenRelease = [name, maxBytes, read, claim] {
        std::optional<QByteArray> bytes = read(name, maxBytes);
        // Before the result is handed over: the next read may follow at once.
        claim->Release();
        return bytes;
    };
    return WaitAtMost(bound, std::move(readThenRelease), style).value_or(std::nullopt);
}

}  // namespace platform
