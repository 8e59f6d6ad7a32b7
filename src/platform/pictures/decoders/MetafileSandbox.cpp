#include "MetafileSandbox.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <fcntl.h>
#include <linux/close_range.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::pictures {

namespace {

// Landlock rights newer than the oldest headers this builds with.
#ifndef LANDLOCK_ACCESS_FS_REFER
#define LANDLOCK_ACCESS_FS_REFER (1ULL << 13)
#endif
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
constexpr std::uint64_t kNetBindTcp = 1ULL << 0;
constexpr std::uint64_t kNetConnectTcp = 1ULL << 1;
constexpr std::uint64_t kScopeAbstractUnixSocket = 1ULL << 0;
constexpr std::uint64_t kScopeSignal = 1ULL << 1;

// The kernel's landlock_ruleset_attr as of ABI 6; older kernels are given
// only the prefix they know.
struct RulesetAttr {
    std::uint64_t handledFs = 0;
    std::uint64_t handledNet = 0;
    std::uint64_t scoped = 0;
};

constexpr std::uint64_t kFsChanges = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                                     LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                                     LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                                     LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                                     LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
constexpr std::uint64_t kFsReading = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;

// A right granted on a file or tree.
struct Grant {
    const char* path;
    std::uint64_t access;
};

#if defined(SYS_landlock_create_ruleset) && defined(SYS_landlock_add_rule) &&                      \
    defined(SYS_landlock_restrict_self)

// What a ruleset handles on this ABI: the changes always, the rights that
// later ABIs added where known, and `extra` (reading, executing).
RulesetAttr Handled(int abi, std::uint64_t extra) {
    RulesetAttr attr;
    attr.handledFs = kFsChanges | extra;
    if (abi >= 2) attr.handledFs |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3) attr.handledFs |= LANDLOCK_ACCESS_FS_TRUNCATE;
    if (abi >= 4) attr.handledNet = kNetBindTcp | kNetConnectTcp;
    if (abi >= 6) attr.scoped = kScopeAbstractUnixSocket | kScopeSignal;
    return attr;
}

std::size_t AttrSize(int abi) {
    if (abi >= 6) return sizeof(RulesetAttr);
    return abi >= 4 ? offsetof(RulesetAttr, scoped) : offsetof(RulesetAttr, handledNet);
}

// Grants `access` on the file or tree at `path`; false when it cannot.
bool Allow(int ruleset, const char* path, std::uint64_t access) {
    const int fd = open(path, O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    landlock_path_beneath_attr rule{};
    rule.allowed_access = access;
    rule.parent_fd = fd;
    const long ok = syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
    close(fd);
    return ok == 0;
}

// Enforces a ruleset handling `handledExtra` besides the changes, with the
// grants given (rights a grant names but the ABI lacks are dropped).
template <std::size_t N>
bool RestrictSelf(std::uint64_t handledExtra, const std::array<Grant, N>& grants) {
    const int abi = LandlockAbi();
    if (abi < 1) return false;
    const RulesetAttr attr = Handled(abi, handledExtra);
    const int ruleset = int(syscall(SYS_landlock_create_ruleset, &attr, AttrSize(abi), 0));
    if (ruleset < 0) return false;
    bool ok = true;
    for (const Grant& g : grants) ok = ok && Allow(ruleset, g.path, g.access & attr.handledFs);
    ok = ok && syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    close(ruleset);
    return ok;
}

#else

template <std::size_t N>
bool RestrictSelf(std::uint64_t, const std::array<Grant, N>&) {
    return false;
}

#endif

bool RestrictToReading() {
    // Writing to /dev/null stays possible: discarding output changes nothing.
    const std::array<Grant, 2> grants{{
        {"/", kFsReading},
        {"/dev/null", LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_TRUNCATE},
    }};
    return RestrictSelf(kFsReading | LANDLOCK_ACCESS_FS_EXECUTE, grants);
}

// ---- seccomp ----

// An allow-list: the calls the drawing was seen to make (the helper run on
// EMF and WMF files, with text and without, under strace -f), and the few a
// failing process needs to end itself; every other call fails with EPERM.
// It leaves out on purpose: changing a file's mode, owner, times or extended
// attributes, signals to other processes, SysV IPC, namespaces, ptrace,
// sockets, io_uring and starting programs.
constexpr int kAllowed[] = {
    // Files, read only (opening is narrowed below): libraries, plugins,
    // fonts and fontconfig's configuration, and the metafile.
    SCMP_SYS(read),
    SCMP_SYS(pread64),
    SCMP_SYS(readv),
    SCMP_SYS(lseek),
    SCMP_SYS(close),
    SCMP_SYS(fstat),
    SCMP_SYS(newfstatat),
    SCMP_SYS(statx),
    SCMP_SYS(fstatfs),
    SCMP_SYS(statfs),
    SCMP_SYS(faccessat),
    SCMP_SYS(faccessat2),
    SCMP_SYS(readlinkat),
    SCMP_SYS(getdents64),
    SCMP_SYS(fadvise64),
    SCMP_SYS(getcwd),
#ifdef __NR_access
    SCMP_SYS(access),
    SCMP_SYS(readlink),
    SCMP_SYS(stat),
    SCMP_SYS(lstat),
#endif
    // The reply on its output, complaints on its error: the only files it
    // holds open for writing (MarkFilesCloseOnExec, and Landlock).
    SCMP_SYS(write),
    SCMP_SYS(writev),
    // Memory.
    SCMP_SYS(brk),
    SCMP_SYS(mmap),
    SCMP_SYS(munmap),
    SCMP_SYS(mremap),
    SCMP_SYS(mprotect),
    SCMP_SYS(madvise),
    // What Qt and the C library ask of the process.
    SCMP_SYS(getpid),
    SCMP_SYS(gettid),
    SCMP_SYS(getuid),
    SCMP_SYS(geteuid),
    SCMP_SYS(getgid),
    SCMP_SYS(getegid),
    SCMP_SYS(getrandom),
    SCMP_SYS(sysinfo),
    SCMP_SYS(uname),
    SCMP_SYS(sched_getaffinity),
    SCMP_SYS(sched_yield),
    SCMP_SYS(clock_gettime),
    SCMP_SYS(clock_getres),
    SCMP_SYS(gettimeofday),
    SCMP_SYS(clock_nanosleep),
    SCMP_SYS(nanosleep),
    SCMP_SYS(eventfd2),
    SCMP_SYS(getrlimit),
    // Threads and their locks, should a library start one.
    SCMP_SYS(futex),
    SCMP_SYS(set_robust_list),
    SCMP_SYS(rseq),
    SCMP_SYS(set_tid_address),
    // Signals within itself, and the end.
    SCMP_SYS(rt_sigaction),
    SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigreturn),
    SCMP_SYS(sigaltstack),
    SCMP_SYS(restart_syscall),
    SCMP_SYS(exit),
    SCMP_SYS(exit_group),
};

constexpr std::uint64_t kNamespaceFlags = CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS |
                                          CLONE_NEWIPC | CLONE_NEWUSER | CLONE_NEWPID |
                                          CLONE_NEWNET;

constexpr std::uint64_t kWritingFlags =
    O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | (O_TMPFILE & ~O_DIRECTORY);

scmp_arg_cmp Equal(unsigned arg, std::uint64_t value) {
    return scmp_arg_cmp{arg, SCMP_CMP_EQ, value, 0};
}

scmp_arg_cmp Masked(unsigned arg, std::uint64_t mask, std::uint64_t value) {
    return scmp_arg_cmp{arg, SCMP_CMP_MASKED_EQ, mask, value};
}

// Owns a libseccomp context; a rule that cannot be added fails the filter.
class AllowList {
public:
    AllowList() : ctx_(seccomp_init(SCMP_ACT_ERRNO(EPERM))) {}
    ~AllowList() { seccomp_release(ctx_); }
    AllowList(const AllowList&) = delete;
    AllowList& operator=(const AllowList&) = delete;

    void Allow(int nr) { ok_ = ok_ && seccomp_rule_add(ctx_, SCMP_ACT_ALLOW, nr, 0) == 0; }
    void AllowWhen(int nr, scmp_arg_cmp a) {
        ok_ = ok_ && seccomp_rule_add(ctx_, SCMP_ACT_ALLOW, nr, 1, a) == 0;
    }
    void AllowWhen(int nr, scmp_arg_cmp a, scmp_arg_cmp b) {
        ok_ = ok_ && seccomp_rule_add(ctx_, SCMP_ACT_ALLOW, nr, 2, a, b) == 0;
    }
    void Fail(int nr, int error) {
        ok_ = ok_ && seccomp_rule_add(ctx_, SCMP_ACT_ERRNO(std::uint32_t(error)), nr, 0) == 0;
    }

    // TSYNC: every thread of the process gets the filter, not only this one.
    bool Load() {
        ok_ = ok_ && ctx_ != nullptr && seccomp_attr_set(ctx_, SCMP_FLTATR_CTL_TSYNC, 1) == 0;
        return ok_ && seccomp_load(ctx_) == 0;
    }

private:
    scmp_filter_ctx ctx_;
    bool ok_ = ctx_ != nullptr;
};

void AllowNarrowed(AllowList& f, std::uint64_t pid) {
    // Opening only for reading: writing, creating and truncating fail.
    f.AllowWhen(SCMP_SYS(openat), Masked(2, kWritingFlags, 0));
#ifdef __NR_open
    f.AllowWhen(SCMP_SYS(open), Masked(1, kWritingFlags, 0));
#endif
    // Its flags are in memory, which the filter cannot read; ENOSYS makes the
    // C library fall back to openat.
    f.Fail(SCMP_SYS(openat2), ENOSYS);
    // isatty() on its output; no other request (TIOCSTI would type into a
    // terminal).
    f.AllowWhen(SCMP_SYS(ioctl), Equal(1, TCGETS));
    // No F_SETOWN, F_SETSIG or locks: only a descriptor's own flags.
    for (const int cmd : {F_GETFD, F_SETFD, F_GETFL, F_DUPFD_CLOEXEC})
        f.AllowWhen(SCMP_SYS(fcntl), Equal(1, std::uint64_t(cmd)));
    // Its own limits, read only.
    f.AllowWhen(SCMP_SYS(prlimit64), Equal(0, 0), Equal(2, 0));
    // Threads only, in no new namespace: any other clone is a new process.
    // clone3 passes its flags in memory; ENOSYS makes the C library use clone.
    f.AllowWhen(SCMP_SYS(clone), Masked(0, CLONE_THREAD | kNamespaceFlags, CLONE_THREAD));
    f.Fail(SCMP_SYS(clone3), ENOSYS);
    // Signals to itself alone: abort() and the limits' signals still work.
    f.AllowWhen(SCMP_SYS(kill), Equal(0, pid));
    f.AllowWhen(SCMP_SYS(tgkill), Equal(0, pid));
}

#if defined(__SANITIZE_ADDRESS__)
#define VELLAMORA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLAMORA_SANITIZED 1
#endif
#endif

bool InstallFilter() {
    AllowList f;
    for (const int nr : kAllowed) f.Allow(nr);
    AllowNarrowed(f, std::uint64_t(getpid()));
#ifdef VELLAMORA_SANITIZED
    // The sanitizers' runtime tells readable memory through a pipe of its
    // own. Only the tests are built with them, never the helper.
    f.Allow(SCMP_SYS(pipe2));
#endif
    return f.Load();
}

}  // namespace

int LandlockAbi() noexcept {
#ifdef SYS_landlock_create_ruleset
    const long abi =
        syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? int(abi) : 0;
#else
    return 0;
#endif
}

unsigned ConfineToReading(unsigned layers) noexcept {
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return 0;
    unsigned applied = 0;
    if ((layers & kLandlockLayer) && RestrictToReading()) applied |= kLandlockLayer;
    if ((layers & kSeccompLayer) && InstallFilter()) applied |= kSeccompLayer;
    return applied;
}

void MarkFilesCloseOnExec() noexcept {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
    // Kernels before 5.11: one by one, up to the highest number a descriptor
    // can have (the kernel's default fs.nr_open where no lower limit is set).
    rlimit files{};
    constexpr rlim_t kMostFiles = 1 << 20;
    const rlim_t last = getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_max < kMostFiles
                            ? files.rlim_max
                            : kMostFiles;
    for (rlim_t fd = 3; fd < last; ++fd) fcntl(int(fd), F_SETFD, FD_CLOEXEC);
}

void ForbidFileChanges() noexcept {
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return;
    const std::array<Grant, 1> grants{{
        {"/dev/null", LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_TRUNCATE},
    }};
    RestrictSelf(0, grants);
}

}  // namespace platform::pictures
