#pragma once
// The signals by which a session or a person ends a program (SIGTERM at
// logout or shutdown, SIGHUP when the terminal goes, SIGINT for Ctrl+C) end
// this one through its event loop, so that it lets go of what it holds (the
// screen saver, the notification icon, the running program's socket) as
// when it is closed.

namespace platform {

// From now on those signals quit the event loop, with the status a shell
// reports for a program ended by the signal (128 + its number).
void EndThroughLoopOnSignals();

}  // namespace platform
