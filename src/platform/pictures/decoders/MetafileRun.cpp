#include "MetafileRun.h"
#include "MetafileReply.h"
#include "MetafileSandbox.h"
#include "platform/core/Error.h"
#include "platform/core/TextCodec.h"
#include "platform/pictures/Limits.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::pictures {

namespace {

[[noreturn]] void Fail(const QString& why) {
    throw Error(QStringLiteral("Cannot draw the metafile: %1").arg(why));
}

// A descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    void Reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// The descriptor moved above the standard three, where a program started
// without them would have been given it: the child's dup2() onto its own
// number would leave it close-on-exec.
int AboveStandard(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// The bytes in an anonymous file in memory, read from its start, sealed
// against any change: a read of it never blocks, and nothing the helper does
// to it reaches anything else.
int InputFile(const QByteArray& bytes) {
    Descriptor file(
        AboveStandard(::memfd_create("vellamora-metafile", MFD_CLOEXEC | MFD_ALLOW_SEALING)));
    if (!file.Valid() || !WriteAll(file.Get(), bytes) || ::lseek(file.Get(), 0, SEEK_SET) != 0)
        return -1;
    constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;
    if (::fcntl(file.Get(), F_ADD_SEALS, kSeals) != 0) return -1;
    return file.Release();
}

// The program and its arguments as the system takes them, made before the
// fork: the child may not allocate.
class CommandLine {
public:
    explicit CommandLine(const HelperCall& call) {
        bytes_.push_back(EncodeFileName(call.program));
        for (const QString& argument : call.arguments) bytes_.push_back(argument.toLocal8Bit());
        for (QByteArray& b : bytes_) pointers_.push_back(b.data());
        pointers_.push_back(nullptr);
    }
    const char* Program() const { return pointers_.front(); }
    char* const* Arguments() const { return pointers_.data(); }

private:
    std::vector<QByteArray> bytes_;
    std::vector<char*> pointers_;
};

struct ChildEnds {
    int input;
    int output;
    int error;
    rlim_t cpuSeconds;
};

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void BecomeHelper(const ChildEnds& ends, const CommandLine& command) noexcept {
    if (::dup2(ends.input, 0) < 0 || ::dup2(ends.output, 1) < 0 || ::dup2(ends.error, 2) < 0)
        ::_exit(127);
    // What the forking thread blocked or ignored is not the helper's concern.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &plain, nullptr);
    // Its own session, so that killing its group ends whatever it started;
    // killed too should the thread that started it end first.
    ::setsid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const auto set = [](int resource, rlim_t soft, rlim_t hard) {
        const rlimit limit{soft, hard};
        ::setrlimit(resource, &limit);
    };
    set(RLIMIT_AS, rlim_t(kMetafileAddressSpaceBytes), rlim_t(kMetafileAddressSpaceBytes));
    // SIGXCPU at the soft limit, SIGKILL a second later.
    set(RLIMIT_CPU, ends.cpuSeconds, ends.cpuSeconds + 1);
    set(RLIMIT_FSIZE, 0, 0);
    set(RLIMIT_CORE, 0, 0);
    MarkFilesCloseOnExec();
    ForbidFileChanges();
    ::execv(command.Program(), command.Arguments());
    ::_exit(127);
}

// A started helper; ending it kills the helper's whole group and reaps it.
class HelperProcess {
public:
    explicit HelperProcess(const HelperCall& call)
        : deadline_(std::max(1, call.budgetMs)), cancel_(call.cancel) {
        const CommandLine command(call);
        const Descriptor input(InputFile(call.input));
        const Descriptor error(AboveStandard(::open("/dev/null", O_WRONLY | O_CLOEXEC)));
        int ends[2] = {-1, -1};
        if (!input.Valid() || !error.Valid() || ::pipe2(ends, O_CLOEXEC) != 0)
            Fail(QStringLiteral("no files for the helper"));
        output_.Reset(AboveStandard(ends[0]));
        const Descriptor childOutput(AboveStandard(ends[1]));
        if (!output_.Valid() || !childOutput.Valid())
            Fail(QStringLiteral("no pipe for the helper"));
        const rlim_t cpuSeconds = rlim_t(std::max(1, (call.budgetMs + 999) / 1000));
        const ChildEnds child{input.Get(), childOutput.Get(), error.Get(), cpuSeconds};
        pid_ = ::fork();
        if (pid_ == 0) BecomeHelper(child, command);
        if (pid_ < 0) Fail(QStringLiteral("the helper %1 did not start").arg(call.program));
    }

    ~HelperProcess() {
        if (pid_ <= 0) return;
        // Its whole group, whatever it started; a group that has gone
        // leaves its number unused until then, so no other is hit.
        ::kill(-pid_, SIGKILL);
        if (reaped_) return;
        ::kill(pid_, SIGKILL);  // it may not have made its group yet
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
    }

    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    Decoded Read(qint64 maxBytes, QSize size) {
        ReplyReader reply(maxBytes, size);
        while (!reply.Complete()) {
            const qint64 n = ReadSome(reply.Next(), reply.Wanted());
            if (n == 0) Fail(QStringLiteral("malformed result"));
            reply.Advance(n);
        }
        // Whole: the helper must now end, and say no more.
        char more = 0;
        if (ReadSome(&more, 1) > 0) Fail(QStringLiteral("too much output"));
        const int status = WaitForExit();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            Fail(QStringLiteral("the helper failed"));
        return reply.Take();
    }

private:
    // Short enough that a cancelled decode stops soon.
    static constexpr qint64 kSliceMs = 50;

    void FailWhenOver() const {
        if (deadline_.hasExpired() || (cancel_ && cancel_->load()))
            Fail(QStringLiteral("it took too long"));
    }
    int SliceMs() const { return int(std::clamp<qint64>(deadline_.remainingTime(), 0, kSliceMs)); }

    // Whether the helper has ended; reaped then, its status kept.
    bool Ended() {
        if (reaped_) return true;
        const pid_t ended = ::waitpid(pid_, &status_, WNOHANG);
        if (ended == pid_) reaped_ = true;
        if (ended < 0 && errno != EINTR) Fail(QStringLiteral("the helper was lost"));
        return reaped_;
    }

    // Up to `wanted` bytes of its output, waiting for them. 0 at the end of
    // the output, or once the helper has ended with nothing more written:
    // a process it started may still hold the pipe.
    qint64 ReadSome(char* into, qint64 wanted) {
        pollfd ready{output_.Get(), POLLIN, 0};
        for (;;) {
            FailWhenOver();
            // Everything an ended helper wrote is in the pipe by now.
            const bool ended = Ended();
            const int got = ::poll(&ready, 1, ended ? 0 : SliceMs());
            if (got < 0 && errno != EINTR) Fail(QStringLiteral("its output cannot be read"));
            if (got == 0 && ended) return 0;
            if (got <= 0) continue;
            const ssize_t n = ::read(output_.Get(), into, size_t(wanted));
            if (n >= 0) return n;
            if (errno != EINTR) Fail(QStringLiteral("its output cannot be read"));
        }
    }

    // Its status once it has ended, within the budget.
    int WaitForExit() {
        while (!Ended()) {
            FailWhenOver();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return status_;
    }

    QDeadlineTimer deadline_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    Descriptor output_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

}  // namespace

Decoded RunMetafileHelper(const HelperCall& call, qint64 maxBytes, QSize size) {
    HelperProcess helper(call);
    return helper.Read(maxBytes, size);
}

}  // namespace platform::pictures
