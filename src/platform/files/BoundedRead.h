#pragma once
// Reading a small file that may sit in a folder that hangs (a network share
// that stopped answering, a FUSE folder whose reads block): the work runs on a
// thread of its own and the caller waits for it at most a given time. Past
// that the caller goes on without the result and the thread is abandoned,
// never waited for again: a read blocked in the kernel cannot be stopped,
// only left to end by itself.

#include <QByteArray>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace platform {

// The work's result when it ends within the bound; nullopt when it does not,
// or when it throws, or when no thread can be started for it. The work must
// own everything it touches: it may outlive the caller.
template <class T>
std::optional<T> WaitAtMost(std::chrono::milliseconds bound, std::function<T()> work) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable ended;
        bool over = false;
        std::optional<T> result;
    };
    auto shared = std::make_shared<Shared>();
    try {
        std::thread([shared, work = std::move(work)] {
            std::optional<T> result;
            try {
                result = work();
            } catch (...) {}
            const std::lock_guard<std::mutex> lock(shared->mutex);
            shared->result = std::move(result);
            shared->over = true;
            shared->ended.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    std::unique_lock<std::mutex> lock(shared->mutex);
    if (!shared->ended.wait_for(lock, bound, [&] { return shared->over; })) return std::nullopt;
    return std::move(shared->result);
}

// Reads the file named by its bytes: its content when it is a regular file
// of at most maxBytes bytes that can be opened and read; nullopt otherwise.
std::optional<QByteArray> ReadRegularFile(const QByteArray& nativeName, qsizetype maxBytes);
using FileReader = std::function<std::optional<QByteArray>(const QByteArray&, qsizetype)>;

// Reads the file with read, waiting at most bound for it. While an earlier
// read of the same file is still blocked, the file is not read again and
// counts as unreadable at once: a folder that hung once costs the bound once.
std::optional<QByteArray> ReadWithin(const QString& fileName, qsizetype maxBytes,
                                     std::chrono::milliseconds bound,
                                     const FileReader& read = ReadRegularFile);

// Whether the file named by its bytes is a regular file (links followed).
bool IsRegularFile(const QByteArray& nativeName);

}  // namespace platform
