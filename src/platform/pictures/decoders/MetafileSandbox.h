#pragma once
// The confinement of the metafile helper. The metafile libraries parse
// hostile input in C, so the process that runs them is allowed to read and
// to write on the pipes it was given, and nothing else: it can neither
// change a file nor start a program, and a fault in it can only make it fail.
//
// Two layers, each enough on its own where the kernel offers it:
// - Landlock (Linux 5.13 and later, ABI checked at run time): only reading
//   of files is granted; writing, truncating, creating, removing and
//   executing are refused, and so are TCP, abstract sockets and signals to
//   processes outside the sandbox where the ABI knows them;
// - a seccomp filter that allows only the calls the drawing needs (reading
//   files, memory, writing on its pipes, threads, signals to itself); any
//   other fails with an error: no program started, nothing opened for
//   writing, no change of a file's mode, owner, times or extended
//   attributes, no signal to another process, no SysV IPC, no namespace,
//   no ptrace, no socket.
// Besides, the helper inherits no file of the program's but its standard
// input, output and error (MarkFilesCloseOnExec).

namespace platform::pictures {

enum SandboxLayer : unsigned {
    kLandlockLayer = 1,
    kSeccompLayer = 2,
    kAllSandboxLayers = kLandlockLayer | kSeccompLayer,
};

// The running kernel's Landlock ABI version; 0 where it has none.
int LandlockAbi() noexcept;

// Confines the calling process for good to the given layers, as far as the
// kernel supports them (a layer it lacks is left out, the others still
// apply); returns the layers that took effect. Sets no_new_privs first.
// Call it before the process starts any thread: Landlock confines only the
// calling thread (and those it starts later).
unsigned ConfineToReading(unsigned layers = kAllSandboxLayers) noexcept;

// Makes every file descriptor above the standard three close-on-exec
// (close_range, or one by one where the kernel lacks it), so that the
// program executed next holds only its standard input, output and error,
// whatever the process inherited without close-on-exec. Only plain system
// calls: safe between fork and exec; the launcher's own pipes, already
// close-on-exec, keep working until the exec.
void MarkFilesCloseOnExec() noexcept;

// The launcher's part, run in the forked child before it executes the
// helper: sets no_new_privs and takes away, through Landlock, the right to
// change any file except writing to /dev/null. Executing stays allowed (the
// helper must start). Only plain system calls: safe between fork and exec.
void ForbidFileChanges() noexcept;

}  // namespace platform::pictures
