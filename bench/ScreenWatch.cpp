// Clicks at a point of the screen and measures how long it takes until one
// pixel of the root window shows a colour: the time from a click to what a
// person sees, watched from outside the program. The pixel is read back
// from the X server in a loop (one XGetImage of one pixel, then 0.2 ms of
// rest), far finer than a screenshot tool could poll.
//
// Usage: vellamora_screenwatch CLICK_X CLICK_Y PIXEL_X PIXEL_Y R,G,B [TIMEOUT_MS]
//        vellamora_screenwatch --rename FROM TO PIXEL_X PIXEL_Y R,G,B [TIMEOUT_MS]
// Prints the milliseconds from the button's press (or from the rename of
// FROM over TO, as an editor or a sync tool replaces a file) to the first
// time the pixel is within kTolerance of R,G,B in every channel, and on
// standard error the other colours it showed before, with their times.
// Exits with 1 on timeout, 2 on wrong arguments, no display or a rename that
// fails, 3 when the pixel already shows the colour before the click (the
// measurement would mean nothing).

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr int kTolerance = 24;  // JPEG's error on a flat block, with room to spare
constexpr std::chrono::microseconds kPollPause(200);

struct Rgb {
    int r = 0, g = 0, b = 0;
};

int Shift(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++shift;
    return shift;
}

Rgb PixelAt(Display* display, int x, int y) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return {-1, -1, -1};
    const unsigned long p = XGetPixel(image, 0, 0);
    const Rgb c{int((p & image->red_mask) >> Shift(image->red_mask)),
                int((p & image->green_mask) >> Shift(image->green_mask)),
                int((p & image->blue_mask) >> Shift(image->blue_mask))};
    XDestroyImage(image);
    return c;
}

bool Near(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) <= kTolerance && std::abs(a.g - b.g) <= kTolerance &&
           std::abs(a.b - b.b) <= kTolerance;
}

// The pointer goes there first and rests, as a hand's would, so that the
// button sees the press on a hovered widget.
void Hover(Display* display, int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void Click(Display* display) {
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Polls until the pixel shows `want`. Every other colour it shows on the
// way is written to standard error with its time (what the screen showed
// before the picture: the window's colour, a frame, a first smaller paint).
bool WatchUntil(Display* display, int x, int y, Rgb want, Clock::time_point pressed,
                std::chrono::milliseconds timeout) {
    Rgb last = PixelAt(display, x, y);
    for (Rgb seen = last; !Near(seen, want); seen = PixelAt(display, x, y)) {
        if (!Near(seen, last)) {
            std::fprintf(stderr, "%.1f ms: %d,%d,%d\n", MsSince(pressed), seen.r, seen.g, seen.b);
            last = seen;
        }
        if (Clock::now() - pressed > timeout) {
            std::fprintf(stderr, "timed out; the pixel shows %d,%d,%d\n", seen.r, seen.g, seen.b);
            return false;
        }
        // A breath between reads: the X server, which also serves the
        // program being watched, is not kept busy answering the watcher.
        std::this_thread::sleep_for(kPollPause);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // With --rename, FROM and TO stand where the click's place does.
    const bool renames = argc > 1 && std::strcmp(argv[1], "--rename") == 0;
    const char* program = argv[0];
    if (renames) {
        ++argv;
        --argc;
    }
    Rgb want;
    if (argc < 6 || std::sscanf(argv[5], "%d,%d,%d", &want.r, &want.g, &want.b) != 3) {
        std::fprintf(stderr,
                     "usage: %s CLICK_X CLICK_Y PIXEL_X PIXEL_Y R,G,B [TIMEOUT_MS]\n"
                     "       %s --rename FROM TO PIXEL_X PIXEL_Y R,G,B [TIMEOUT_MS]\n",
                     program, program);
        return 2;
    }
    const int clickX = std::atoi(argv[1]), clickY = std::atoi(argv[2]);
    const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
    const auto timeout = std::chrono::milliseconds(argc > 6 ? std::atoi(argv[6]) : 10000);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    Rgb seen = PixelAt(display, x, y);
    if (Near(seen, want)) {
        std::fprintf(stderr, "the pixel shows %d,%d,%d before the click\n", seen.r, seen.g, seen.b);
        return 3;
    }
    if (!renames) Hover(display, clickX, clickY);
    const Clock::time_point pressed = Clock::now();
    if (!renames) {
        Click(display);
    } else if (std::rename(argv[1], argv[2]) != 0) {
        std::perror("rename");
        return 2;
    }
    if (!WatchUntil(display, x, y, want, pressed, timeout)) return 1;
    std::printf("%.1f\n", MsSince(pressed));
    XCloseDisplay(display);
    return 0;
}
