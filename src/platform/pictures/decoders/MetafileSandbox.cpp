#include "MetafileSandbox.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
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

#if defined(__x86_64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kAuditArch = 0;  // no filter on other architectures
#endif

// The low 32 bits of a system call's argument (little-endian machines).
constexpr std::uint32_t ArgLow(int i) {
    return std::uint32_t(offsetof(seccomp_data, args) + 8 * std::size_t(i));
}

constexpr std::uint32_t Errno(int e) {
    return SECCOMP_RET_ERRNO | (std::uint32_t(e) & SECCOMP_RET_DATA);
}

class Filter {
public:
    // Every call that reaches the end is allowed.
    bool install() {
        add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        if (overflow_) return false;
        sock_fprog program{std::uint16_t(count_), code_.data()};
        // TSYNC: every thread of the process gets the filter, not only this one.
        return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) ==
               0;
    }

    void checkArchitecture() {
        add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
        add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0));
        add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
#if defined(__x86_64__)
        // The x32 numbering of the same calls.
        loadNumber();
        add(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1));
        add(BPF_STMT(BPF_RET | BPF_K, Errno(EPERM)));
#endif
    }

    void refuse(long nr, int error) {
        onCall(nr, 1);
        add(BPF_STMT(BPF_RET | BPF_K, Errno(error)));
    }

    // Refused when any of `bits` is set in the argument.
    void refuseWhenSet(long nr, int arg, std::uint32_t bits, int error) {
        onCall(nr, 4);
        add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ArgLow(arg)));
        add(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, bits, 0, 1));
        add(BPF_STMT(BPF_RET | BPF_K, Errno(error)));
        add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    }

    // Refused unless all of `bits` are set in the argument.
    void refuseUnlessSet(long nr, int arg, std::uint32_t bits, int error) {
        onCall(nr, 5);
        add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ArgLow(arg)));
        add(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, bits));
        add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, bits, 0, 1));
        add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        add(BPF_STMT(BPF_RET | BPF_K, Errno(error)));
    }

    // Refused unless the argument equals `value`.
    void refuseUnlessEqual(long nr, int arg, std::uint32_t value, int error) {
        onCall(nr, 4);
        add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ArgLow(arg)));
        add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, 0, 1));
        add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        add(BPF_STMT(BPF_RET | BPF_K, Errno(error)));
    }

private:
    void loadNumber() { add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))); }

    // Skips the next `body` instructions unless the call is `nr`.
    void onCall(long nr, std::uint8_t body) {
        loadNumber();
        add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(nr), 0, body));
    }

    void add(sock_filter instruction) {
        if (count_ == code_.size()) {
            overflow_ = true;
            return;
        }
        code_[count_++] = instruction;
    }

    std::array<sock_filter, 256> code_{};
    std::size_t count_ = 0;
    bool overflow_ = false;
};

void RefuseStartingPrograms(Filter& f) {
    f.refuse(SYS_execve, EPERM);
    f.refuse(SYS_execveat, EPERM);
#ifdef SYS_fork
    f.refuse(SYS_fork, EPERM);
#endif
#ifdef SYS_vfork
    f.refuse(SYS_vfork, EPERM);
#endif
    // Threads only: a clone that does not share the thread group is a new
    // process. clone3 passes its flags in memory the filter cannot read;
    // ENOSYS makes the C library fall back to clone.
    f.refuseUnlessSet(SYS_clone, 0, CLONE_THREAD, EPERM);
#ifdef SYS_clone3
    f.refuse(SYS_clone3, ENOSYS);
#endif
}

void RefuseChangingFiles(Filter& f) {
    constexpr std::uint32_t kWriting =
        O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | (O_TMPFILE & ~O_DIRECTORY);
#ifdef SYS_open
    f.refuseWhenSet(SYS_open, 1, kWriting, EACCES);
#endif
    f.refuseWhenSet(SYS_openat, 2, kWriting, EACCES);
#ifdef SYS_openat2
    f.refuse(SYS_openat2, ENOSYS);  // its flags are in memory; openat is the fallback
#endif
    for (long nr : {
#ifdef SYS_creat
             // The older calls, which newer architectures (aarch64) lack.
             long(SYS_creat),     long(SYS_unlink),    long(SYS_rename),    long(SYS_renameat),
             long(SYS_mkdir),     long(SYS_rmdir),     long(SYS_link),      long(SYS_symlink),
             long(SYS_mknod),     long(SYS_chmod),     long(SYS_chown),     long(SYS_lchown),
             long(SYS_utime),     long(SYS_utimes),
#endif
#ifdef SYS_fchmodat2
             long(SYS_fchmodat2),
#endif
             long(SYS_unlinkat),  long(SYS_renameat2), long(SYS_mkdirat),   long(SYS_linkat),
             long(SYS_symlinkat), long(SYS_mknodat),   long(SYS_fchmodat),  long(SYS_fchownat),
             long(SYS_utimensat), long(SYS_truncate),  long(SYS_ftruncate), long(SYS_fallocate)})
        f.refuse(nr, EACCES);
}

void RefuseReachingOut(Filter& f, std::uint32_t pid) {
    f.refuse(SYS_socket, EACCES);
    f.refuse(SYS_ptrace, EPERM);
    f.refuse(SYS_process_vm_writev, EPERM);
    // io_uring would perform the calls above where this filter cannot see them.
    f.refuse(SYS_io_uring_setup, EPERM);
    // Signals only to itself (abort and the limits' signals still work).
    f.refuseUnlessEqual(SYS_kill, 0, pid, EPERM);
    f.refuseUnlessEqual(SYS_tgkill, 0, pid, EPERM);
    f.refuse(SYS_tkill, EPERM);
}

bool InstallFilter() {
    if (kAuditArch == 0) return false;
    Filter f;
    f.checkArchitecture();
    RefuseStartingPrograms(f);
    RefuseChangingFiles(f);
    RefuseReachingOut(f, std::uint32_t(getpid()));
    return f.install();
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

void ForbidFileChanges() noexcept {
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return;
    const std::array<Grant, 1> grants{{
        {"/dev/null", LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_TRUNCATE},
    }};
    RestrictSelf(0, grants);
}

}  // namespace platform::pictures
