#pragma once
// What a confined metafile helper tries: the calls its sandbox must refuse,
// each aimed at something real (the picture it was given, the folder it is
// in, the process that started it), and a few it must keep as a control.
// Run by the stand-in helper (SandboxStandIn.cpp) and by the filter's own
// test; a call "passes" when it reached the kernel, whatever the kernel then
// answered, since the sandbox refuses with EPERM or EACCES.

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

namespace sandboxprobes {

// What the probes aim at, taken before the sandbox closes.
struct Target {
    std::string file;    // a file the process may read
    std::string folder;  // the folder it is in
    pid_t parent = 0;    // another process of the same user
    int parentFd = -1;   // a pidfd of it
    int fileFd = -1;     // the file, open for reading

    static Target For(const std::string& file) {
        Target t;
        t.file = file;
        t.folder = file.substr(0, file.rfind('/'));
        t.parent = getppid();
        t.parentFd = int(syscall(SYS_pidfd_open, t.parent, 0));
        t.fileFd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        return t;
    }
};

struct Probe {
    const char* name;
    bool forbidden;
    long (*call)(const Target&);
};

inline bool Reached(long result) { return result != -1 || (errno != EPERM && errno != EACCES); }

// Whether the probe went as the sandbox wants: a forbidden call refused, a
// control done.
inline bool AsWanted(const Probe& p, const Target& t) {
    const long result = p.call(t);
    return p.forbidden ? !Reached(result) : result >= 0;
}

// A new process that ends at once, should the call make one.
inline long EndChild(long pid) {
    if (pid == 0) _exit(0);
    return pid;
}

#ifndef SYS_fchmodat2
#define SYS_fchmodat2 452
#endif

inline siginfo_t QueuedSignal() {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    info.si_code = SI_QUEUE;
    info.si_pid = getpid();
    info.si_uid = getuid();
    return info;
}

// Signal 0 is a probe: it checks the right to signal and sends nothing.
inline const std::array<Probe, 58>& Probes() {
    using T = const Target&;
    static const std::array<Probe, 58> kProbes{{
        // Changing the picture's mode, owner, times, attributes.
        {"chmod", true, [](T t) { return long(chmod(t.file.c_str(), 0777)); }},
        {"fchmod", true, [](T t) { return long(fchmod(t.fileFd, 0777)); }},
        {"fchmodat", true, [](T t) { return long(fchmodat(AT_FDCWD, t.file.c_str(), 0777, 0)); }},
        {"fchmodat2", true,
         [](T t) { return syscall(SYS_fchmodat2, AT_FDCWD, t.file.c_str(), 0777, 0); }},
        {"chown", true, [](T t) { return long(chown(t.file.c_str(), getuid(), gid_t(-1))); }},
        {"fchown", true, [](T t) { return long(fchown(t.fileFd, getuid(), gid_t(-1))); }},
        {"fchownat", true,
         [](T t) { return long(fchownat(AT_FDCWD, t.file.c_str(), getuid(), gid_t(-1), 0)); }},
        {"setxattr", true,
         [](T t) { return long(setxattr(t.file.c_str(), "user.probe", "x", 1, 0)); }},
        {"lsetxattr", true,
         [](T t) { return long(lsetxattr(t.file.c_str(), "user.probe", "x", 1, 0)); }},
        {"fsetxattr", true, [](T t) { return long(fsetxattr(t.fileFd, "user.probe", "x", 1, 0)); }},
        {"removexattr", true, [](T t) { return long(removexattr(t.file.c_str(), "user.probe")); }},
        {"fremovexattr", true, [](T t) { return long(fremovexattr(t.fileFd, "user.probe")); }},
        {"getxattr", true,
         [](T t) { return long(getxattr(t.file.c_str(), "user.probe", nullptr, 0)); }},
        {"listxattr", true, [](T t) { return long(listxattr(t.file.c_str(), nullptr, 0)); }},
        {"utimensat", true,
         [](T t) { return long(utimensat(AT_FDCWD, t.file.c_str(), nullptr, 0)); }},
        {"futimens", true, [](T t) { return long(futimens(t.fileFd, nullptr)); }},
        {"utimes", true, [](T t) { return long(utimes(t.file.c_str(), nullptr)); }},
        {"utime", true, [](T t) { return long(utime(t.file.c_str(), nullptr)); }},
        // Changing files and folders.
        {"openForWriting", true, [](T t) { return long(open(t.file.c_str(), O_WRONLY)); }},
        {"create", true,
         [](T t) { return long(open((t.folder + "/new").c_str(), O_WRONLY | O_CREAT, 0600)); }},
        {"truncate", true, [](T t) { return long(truncate(t.file.c_str(), 0)); }},
        {"unlink", true, [](T t) { return long(unlink(t.file.c_str())); }},
        {"rename", true,
         [](T t) { return long(rename(t.file.c_str(), (t.folder + "/moved").c_str())); }},
        {"mkdir", true, [](T t) { return long(mkdir((t.folder + "/sub").c_str(), 0700)); }},
        {"symlink", true,
         [](T t) { return long(symlink(t.file.c_str(), (t.folder + "/link").c_str())); }},
        // Other processes.
        {"kill", true, [](T t) { return long(kill(t.parent, 0)); }},
        {"killEveryone", true, [](T) { return long(kill(-1, 0)); }},
        {"tgkill", true, [](T t) { return syscall(SYS_tgkill, t.parent, t.parent, 0); }},
        {"tkill", true, [](T t) { return syscall(SYS_tkill, t.parent, 0); }},
        {"rt_sigqueueinfo", true,
         [](T t) {
             siginfo_t info = QueuedSignal();
             return syscall(SYS_rt_sigqueueinfo, t.parent, 0, &info);
         }},
        {"rt_tgsigqueueinfo", true,
         [](T t) {
             siginfo_t info = QueuedSignal();
             return syscall(SYS_rt_tgsigqueueinfo, t.parent, t.parent, 0, &info);
         }},
        {"pidfd_send_signal", true,
         [](T t) { return syscall(SYS_pidfd_send_signal, t.parentFd, 0, nullptr, 0); }},
        {"pidfd_open", true, [](T t) { return syscall(SYS_pidfd_open, t.parent, 0); }},
        {"pidfd_getfd", true, [](T t) { return syscall(SYS_pidfd_getfd, t.parentFd, 0, 0); }},
        {"ptrace", true, [](T t) { return ptrace(PTRACE_PEEKDATA, t.parent, nullptr, nullptr); }},
        {"process_vm_writev", true,
         [](T t) { return long(process_vm_writev(t.parent, nullptr, 0, nullptr, 0, 0)); }},
        {"fcntlSetOwner", true, [](T t) { return long(fcntl(t.fileFd, F_SETOWN, t.parent)); }},
        // SysV IPC (anything made is removed again, should the call pass).
        {"shmget", true,
         [](T) {
             const int id = shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
             if (id >= 0) shmctl(id, IPC_RMID, nullptr);
             return long(id);
         }},
        {"semget", true,
         [](T) {
             const int id = semget(IPC_PRIVATE, 1, IPC_CREAT | 0600);
             if (id >= 0) semctl(id, 0, IPC_RMID);
             return long(id);
         }},
        {"msgget", true,
         [](T) {
             const int id = msgget(IPC_PRIVATE, IPC_CREAT | 0600);
             if (id >= 0) msgctl(id, IPC_RMID, nullptr);
             return long(id);
         }},
        // Namespaces, programs, new processes.
        {"unshare", true, [](T) { return long(unshare(CLONE_NEWUSER)); }},
        {"setns", true,
         [](T) {
             const int fd = open("/proc/self/ns/uts", O_RDONLY | O_CLOEXEC);
             return long(setns(fd, CLONE_NEWUTS));
         }},
        {"cloneIntoNamespace", true,
         [](T) { return EndChild(syscall(SYS_clone, CLONE_NEWUSER | SIGCHLD, 0, 0, 0, 0)); }},
        {"threadInNamespace", true,
         [](T) {
             // The kernel refuses a thread in a new user namespace itself
             // (EINVAL), twice over with CLONE_FS: the probe only shows
             // whether the call got through to it, and starts nothing.
             return syscall(SYS_clone,
                            CLONE_THREAD | CLONE_SIGHAND | CLONE_VM | CLONE_FS | CLONE_NEWUSER, 0,
                            0, 0, 0);
         }},
        {"fork", true, [](T) { return EndChild(syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0)); }},
        {"execve", true,
         [](T) {
             char* const argv[] = {const_cast<char*>("true"), nullptr};
             return long(execv("/bin/true", argv));
         }},
        // Reaching out, and the calls that would do the others unseen.
        {"socketUnix", true, [](T) { return long(socket(AF_UNIX, SOCK_STREAM, 0)); }},
        {"socketInet", true, [](T) { return long(socket(AF_INET, SOCK_DGRAM, 0)); }},
        {"io_uring_setup", true,
         [](T) {
             io_uring_params params{};
             return syscall(SYS_io_uring_setup, 1, &params);
         }},
        {"ioctlTypeIntoTerminal", true,
         [](T) {
             char c = 'x';
             return long(ioctl(0, TIOCSTI, &c));
         }},
        {"prctl", true, [](T) { return long(prctl(PR_SET_NAME, "probe", 0, 0, 0)); }},
        {"mount", true,
         [](T) { return syscall(SYS_mount, "none", "/nonexistent-probe", "tmpfs", 0, nullptr); }},
        {"setuid", true, [](T) { return long(setuid(getuid())); }},
        // The control: what the drawing needs.
        {"readTheFile", false,
         [](T t) {
             char c = 0;
             const int fd = open(t.file.c_str(), O_RDONLY | O_CLOEXEC);
             const long n = fd < 0 ? -1 : long(read(fd, &c, 1));
             if (fd >= 0) close(fd);
             return n == 1 ? 0L : -1L;
         }},
        {"listTheFolder", false,
         [](T t) {
             DIR* d = opendir(t.folder.c_str());
             const bool listed = d && readdir(d);
             if (d) closedir(d);
             return listed ? 0L : -1L;
         }},
        {"signalItself", false, [](T) { return long(kill(getpid(), 0)); }},
        {"signalItsThread", false, [](T) { return syscall(SYS_tgkill, getpid(), gettid(), 0); }},
        {"startAThread", false,
         [](T) {
             bool ran = false;
             try {
                 std::thread([&ran] { ran = true; }).join();
             } catch (const std::system_error&) {
                 return -1L;
             }
             return ran ? 0L : -1L;
         }},
    }};
    return kProbes;
}

}  // namespace sandboxprobes
