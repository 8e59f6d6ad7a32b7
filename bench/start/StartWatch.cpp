// Starts a program and measures how long it takes until its first window
// with a given title is mapped on the X server: the start as a person sees
// it, watched from outside the program. Every window made on the root is
// watched for its own map (a window manager that reparents it maps it in
// its frame, where the root does not see the map), and a window mapped
// before the watch on it began is found by its state. The program is then
// asked to end (SIGTERM; SIGKILL after 10 s) and reaped.
//
// Usage: vellamora_startwatch TITLE TIMEOUT_MS PROGRAM [ARGUMENTS...]
// Prints the milliseconds from just before the program's exec to the map.
// Exits with 1 on timeout or when the program ended first, 2 on wrong
// arguments, no display or a program that could not be started.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The window's title: _NET_WM_NAME (UTF-8) when it has one, else WM_NAME.
std::string TitleOf(Display* display, Window w) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, w, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    if (!title.empty()) return title;
    char* name = nullptr;
    if (XFetchName(display, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// Starts the program; its pid, or -1.
pid_t Start(char** argv, Clock::time_point* started) {
    *started = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv);
        std::perror(argv[0]);
        _exit(127);
    }
    return pid;
}

void End(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 1000; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Watches a new top-level window; true when it is already viewable.
bool Watch(Display* display, Window w) {
    XSelectInput(display, w, StructureNotifyMask);
    XWindowAttributes a{};
    return XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable;
}

// Waits for the map of a window titled `title`; the milliseconds since
// `started`, or a negative number on timeout or when the program ended.
double WaitForMap(Display* display, const std::string& title, pid_t pid, Clock::time_point started,
                  int timeoutMs) {
    const int fd = ConnectionNumber(display);
    for (;;) {
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
            Window mapped = None;
            if (e.type == CreateNotify && !e.xcreatewindow.override_redirect &&
                Watch(display, e.xcreatewindow.window))
                mapped = e.xcreatewindow.window;
            if (e.type == MapNotify && !e.xmap.override_redirect) mapped = e.xmap.window;
            if (mapped != None && TitleOf(display, mapped) == title) return MsSince(started);
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) return -1;
        const double left = timeoutMs - MsSince(started);
        if (left <= 0) return -1;
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, left > 50 ? 50 : int(left) + 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s TITLE TIMEOUT_MS PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    const int timeoutMs = std::atoi(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    Clock::time_point started;
    const pid_t pid = Start(argv + 3, &started);
    if (pid < 0) {
        std::perror("fork");
        return 2;
    }
    const double ms = WaitForMap(display, title, pid, started, timeoutMs);
    End(pid);
    XCloseDisplay(display);
    if (ms < 0) {
        std::fprintf(stderr, "no window titled \"%s\" was mapped\n", title.c_str());
        return 1;
    }
    std::printf("%.1f\n", ms);
    return 0;
}
