// A small X client for the end-to-end scenarios, which asks the X server what
// a person would see and xdotool cannot tell:
//   xprobe pointer   "hidden" when the pointer's image has no visible pixel
//                    (a blank cursor), else "shown"
//   xprobe saver     the screen saver's state: "on" (the screen is blanked),
//                    "off" or "disabled"
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdio>
#include <cstring>

namespace {

int Pointer(Display* display) {
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) return 1;
    bool visible = false;
    const unsigned long count = static_cast<unsigned long>(image->width) * image->height;
    for (unsigned long i = 0; i < count && !visible; ++i) visible = (image->pixels[i] >> 24) != 0;
    std::puts(visible ? "shown" : "hidden");
    XFree(image);
    return 0;
}

int Saver(Display* display) {
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info || !XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)) return 1;
    std::puts(info->state == ScreenSaverOn    ? "on"
              : info->state == ScreenSaverOff ? "off"
                                              : "disabled");
    XFree(info);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    int status = 2;
    if (std::strcmp(argv[1], "pointer") == 0) status = Pointer(display);
    if (std::strcmp(argv[1], "saver") == 0) status = Saver(display);
    XCloseDisplay(display);
    return status;
}
