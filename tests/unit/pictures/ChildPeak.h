#pragma once
// Runs some work in a child process and reports how it ended and the most
// memory it added: the child's peak resident size less its size when it
// started, which is the parent's. The parent is safe from whatever the work
// does (a crash, an exhausted heap), and one measurement does not see
// another's.

#include <QThreadPool>
#include <QtGlobal>

#include <cstdio>
#include <functional>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct ChildResult {
    bool exited = false;  // false: killed by a signal (a crash)
    int code = -1;        // the work's return value when it exited
    qint64 extraBytes = 0;
};

inline void LimitAddressSpace(qint64 headroomBytes) {
    unsigned long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    if (pages == 0) return;
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(headroomBytes);
    const rlimit r{limit, limit};
    setrlimit(RLIMIT_AS, &r);
}

inline ChildResult RunInChild(const std::function<int()>& work, int timeLimitSeconds = 60) {
    // Qt's pool threads do not follow a fork, and the child would wait for
    // them forever: the pool is emptied first, and starts afresh there.
    QThreadPool::globalInstance()->waitForDone();
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        alarm(unsigned(timeLimitSeconds));  // a hang ends as a crash
        // A runaway allocation fails in the child instead of taking the
        // machine's memory: room for several times the bound, no more.
        LimitAddressSpace(4LL << 30);
        // Memory the parent freed but kept would be reused unseen: give it
        // back, then start the peak afresh from the size that is left.
        malloc_trim(0);
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        rusage start{};
        getrusage(RUSAGE_SELF, &start);
        const long baselineKb = start.ru_maxrss;
        if (write(fds[1], &baselineKb, sizeof baselineKb) != sizeof baselineKb) _exit(99);
        _exit(work());
    }
    close(fds[1]);
    long baselineKb = 0;
    const bool gotBaseline = read(fds[0], &baselineKb, sizeof baselineKb) == sizeof baselineKb;
    close(fds[0]);
    int status = 0;
    rusage usage{};
    ChildResult result;
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !gotBaseline) return result;
    result.exited = WIFEXITED(status);
    result.code = result.exited ? WEXITSTATUS(status) : -1;
    result.extraBytes = (qint64(usage.ru_maxrss) - baselineKb) * 1024;
    return result;
}
