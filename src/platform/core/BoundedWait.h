#pragma once
// Work that may block (a read in a folder that hangs: a network share that
// stopped answering, a FUSE folder whose reads block) runs on a thread of its
// own and the caller waits for it at most until a given time. Past that the
// caller goes on without the result and the thread is abandoned, never
// waited for again: a read blocked in the kernel cannot be stopped, only left
// to end by itself.

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

using WaitClock = std::chrono::steady_clock;

// How the caller waits. Blocking: it sleeps until the result or the time.
// Answering: on the interface thread, after a moment's sleep (which is all
// that a file that answers costs), it goes on handling the window system's
// events, so that the windows, their menus and the notification icon keep
// answering; an application that quits ends the wait at once.
enum class WaitStyle { Blocking, Answering };

// What a waiting caller and its worker share. Owned by both, so that either
// may go first.
template <class T>
struct WorkResult {
    std::mutex mutex;
    std::condition_variable ended;
    bool over = false;
    std::optional<T> value;

    void Set(std::optional<T> v) {
        const std::lock_guard<std::mutex> lock(mutex);
        value = std::move(v);
        over = true;
        ended.notify_all();
    }
    bool Over() {
        const std::lock_guard<std::mutex> lock(mutex);
        return over;
    }
    // Sleeps until the work is over or `until`; whether it is over.
    bool SleepUntil(WaitClock::time_point until) {
        std::unique_lock<std::mutex> lock(mutex);
        return ended.wait_until(lock, until, [this] { return over; });
    }
    // Waits as `style` says until the work is over or `until`; whether it is over.
    bool WaitUntil(WaitClock::time_point until, WaitStyle style) {
        const auto grace = WaitClock::now() + std::chrono::milliseconds(50);
        if (SleepUntil(std::min(until, grace))) return true;
        QCoreApplication* app = QCoreApplication::instance();
        if (style == WaitStyle::Blocking || !app || QThread::currentThread() != app->thread())
            return SleepUntil(until);
        return AnswerUntil(until);
    }

private:
    bool AnswerUntil(WaitClock::time_point until) {
        QEventLoop loop;
        QTimer poll;
        // Short enough for a window manager's ping, long enough to cost nothing.
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (Over() || WaitClock::now() >= until) loop.quit();
        });
        poll.start();
        loop.exec();
        return Over();
    }
};

// Starts the work on a thread of its own; false when no thread can be
// started. The work must own everything it touches: it may outlive the caller.
template <class T>
bool StartWork(const std::shared_ptr<WorkResult<T>>& shared, std::function<T()> work) {
    try {
        std::thread([shared, work = std::move(work)] {
            std::optional<T> result;
            try {
                result = work();
            } catch (...) {}
            shared->Set(std::move(result));
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// The work's result when it ends by `until`; nullopt when it does not, or
// when it throws, or when no thread can be started for it.
template <class T>
std::optional<T> WaitUntil(WaitClock::time_point until, std::function<T()> work,
                           WaitStyle style = WaitStyle::Blocking) {
    auto shared = std::make_shared<WorkResult<T>>();
    if (!StartWork(shared, std::move(work))) return std::nullopt;
    if (!shared->WaitUntil(until, style)) return std::nullopt;
    const std::lock_guard<std::mutex> lock(shared->mutex);
    return std::move(shared->value);
}

// The same, waiting at most `bound` from now.
template <class T>
std::optional<T> WaitAtMost(std::chrono::milliseconds bound, std::function<T()> work,
                            WaitStyle style = WaitStyle::Blocking) {
    return WaitUntil(WaitClock::now() + bound, std::move(work), style);
}

}  // namespace platform
