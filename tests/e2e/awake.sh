#!/usr/bin/env bash
# A desk screen that people watch: full screen (F11), the X server's screen
# saver does not start and the desktop's ScreenSaver service (a stand-in on
# a private session bus) is asked to hold off; maximised again, closed, or
# the program ended by SIGTERM, both are let go. Over the full-screen desk
# screen the pointer hides after 3 s without movement and shows when it
# moves; over a maximised one it never hides.
source "$(dirname "$0")/lib.sh"

if [ -z "${E2E_AWAKE_BUS:-}" ]; then
    # The whole scenario on a private session bus of its own.
    E2E_AWAKE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
probe() { "$E2E_XPROBE" "$@"; }

start_desktop 1280x1024
calls="$E2E_WORK/screensaver-calls"
/usr/bin/python3 "$(dirname "$0")/screensaver-standin.py" "$calls" &
E2E_PIDS+=($!)
wait_for 10 test -e "$calls" || { fail "the stand-in ScreenSaver service did not start"; finish; }
# A short timeout: without the hold, the X screen saver starts within 5 s
# (the pointer is looked at before: the running screen saver hides it too).
xset s 5 0
xset s noblank

folder="$E2E_WORK/desk"
mkdir -p "$folder"
convert -size 300x200 xc:'rgb(200,30,30)' "$folder/rosso.png"
start_program "$folder" "[ini]
desktop=$folder/rosso.png"
confirm_message '^Vellamora- Tinvarel$'
designer=$(wait_window '^Vellamora - ') || { fail "no designer"; finish; }
sleep 0.5
full_screen() { read -r x y w h < <(client_geometry "$desk"); [ "$x $y $w $h" = "0 0 1280 1024" ]; }
maximised() { read -r _ _ w h < <(client_geometry "$desk"); [ "$w" -eq 1280 ] && [ "$h" -lt 1024 ]; }
press() { xdotool windowactivate --sync "$desk" 2>/dev/null || true; sleep 0.2; xdotool key "$1"; }
saver_is() { [ "$(probe saver)" = "$1" ]; }
pointer_is() { [ "$(probe pointer)" = "$1" ]; }
calls_are() { [ "$(paste -sd' ' "$calls")" = "$*" ]; }
# Inhibitions not given back yet (a window manager may switch states on the
# way, so the calls themselves may come more than once).
held_is() { [ "$(cat "$calls.held" 2>/dev/null || echo 0)" = "$1" ]; }

click_control "$designer" BitBtn1   # "Crea Desk Screen"
desk=$(wait_window '^Desk$') || { fail "no desk screen"; finish; }
wait_for 10 maximised || fail "the desk screen is not maximised"
xdotool mousemove --window "$desk" 400 400
sleep 4
check "maximised, the pointer stays" pointer_is shown
sleep 3
check "maximised, the X screen saver starts as always" saver_is on
check "maximised, the desktop is not asked to hold off" calls_are ""

press F11
wait_for 10 full_screen || fail "F11 did not make it full screen"
check "full screen, the desktop is asked to hold off" wait_for 5 held_is 1
xdotool mousemove --window "$desk" 410 410
sleep 1
check "full screen, the pointer shows while it moves" pointer_is shown
check "full screen, the pointer hides after 3 s without movement" wait_for 5 pointer_is hidden
screenshot pointer-hidden >/dev/null
sleep 4
check "full screen, the X screen saver does not start" saver_is off
xdotool mousemove --window "$desk" 500 500
check "the pointer shows again when it moves" wait_for 3 pointer_is shown

press F11
wait_for 10 maximised || fail "F11 did not make it maximised again"
check "maximised again, the hold is let go" wait_for 5 held_is 0
xdotool mousemove --window "$desk" 420 420
sleep 4
check "maximised again, the pointer stays" pointer_is shown
sleep 3
check "maximised again, the X screen saver starts" saver_is on

# Full screen again, then the program ended by a signal.
xdotool mousemove --window "$desk" 450 450
press F11
wait_for 10 full_screen || fail "F11 did not make it full screen again"
check "full screen again, held off again" wait_for 5 held_is 1
kill -TERM "$E2E_PROGRAM_PID"
check "SIGTERM ends the program" wait_for 10 bash -c "! kill -0 $E2E_PROGRAM_PID"
check "ending by SIGTERM lets go of the hold" held_is 0
sleep 7
check "after the end, the X screen saver starts" saver_is on
grep -q "cookie mismatch" "$calls.log" 2>/dev/null && fail "UnInhibit with a cookie never given"
finish
