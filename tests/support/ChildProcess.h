#pragma once
// Work run in a forked child: how it ended, and how much memory it took
// beyond what it inherited. The child's peak comes from wait4(), so nothing
// the parent did before counts.

#include <csignal>
#include <exception>
#include <limits>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct ChildOutcome {
    bool exited = false;
    int code = -1;   // the exit code, when exited
    int signal = 0;  // the signal that ended it, when not
    long extraPeakKilobytes = 0;
};

// The work returns the child's exit code; an exception that escapes it is 99.
template <class Work>
ChildOutcome RunInChild(Work&& work) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) std::terminate();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        rusage start{};
        ::getrusage(RUSAGE_SELF, &start);
        const long inherited = start.ru_maxrss;
        if (::write(pipeEnds[1], &inherited, sizeof inherited) != sizeof inherited) ::_exit(98);
        int code = 99;
        try {
            code = work();
        } catch (...) {}
        ::_exit(code);
    }
    ::close(pipeEnds[1]);
    long inherited = 0;
    const bool read = ::read(pipeEnds[0], &inherited, sizeof inherited) == sizeof inherited;
    ::close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    ChildOutcome outcome;
    outcome.exited = WIFEXITED(status);
    outcome.code = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    outcome.extraPeakKilobytes =
        read ? usage.ru_maxrss - inherited : std::numeric_limits<long>::max();
    return outcome;
}
