#pragma once
// Holding off the screen saver and the display's power saving: the desktop's
// own (org.freedesktop.ScreenSaver on the session bus, where there is one)
// and the X server's (suspended through its screen saver extension, on X11).

namespace platform {

// Holds the screen saver off (true) or lets it run again (false). Calls that
// do not change the state do nothing; a desktop or server without the service
// is simply not asked. Whatever is held is let go at the end of the program.
void HoldScreenSaver(bool hold);

}  // namespace platform
