#!/usr/bin/env bash
# --screen on two monitors side by side on one X root, as a dual-head
# desktop has them (Xorg's dummy driver: DUMMY0 1600x1200 at 0,0 and DUMMY1
# 1280x1024 right of it; Xvfb cannot): the desk screen on the monitor named
# or numbered, maximised or full screen; a monitor unplugged while it shows
# sends it maximised to the other, and it comes back when the monitor does.
# Xorg needs root here: without it, or without the dummy driver, the
# scenario is skipped (status 77).
source "$(dirname "$0")/lib.sh"

[ "$(id -u)" -eq 0 ] && command -v Xorg >/dev/null &&
    [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] || { log "skipped: no Xorg dummy as root"; exit 77; }

start_two_monitors() {
    cat > "$E2E_WORK/xorg.conf" <<'CONF'
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 2880 1200
  EndSubSection
EndSection
CONF
    export XDG_RUNTIME_DIR="$E2E_WORK/runtime"
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
    exec 5> "$E2E_WORK/display"
    Xorg -displayfd 5 -config "$E2E_WORK/xorg.conf" -logfile "$E2E_WORK/xorg.log" -noreset \
        -nolisten tcp >"$E2E_WORK/xorg.out" 2>&1 &
    E2E_PIDS+=($!)
    wait_for 20 test -s "$E2E_WORK/display" || { log "Xorg did not start"; exit 1; }
    exec 5>&-
    export DISPLAY=":$(head -n1 "$E2E_WORK/display")"
    export HOME="$E2E_WORK/home"
    mkdir -p "$HOME"
    wait_for 10 xrandr || { log "no RandR"; exit 1; }
    xrandr --output DUMMY0 --mode 1600x1200
    xrandr --newmode 1280x1024_60 108.00 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync
    xrandr --addmode DUMMY1 1280x1024_60
    plug_in
    icewm >"$E2E_WORK/icewm.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_for 20 xprop -root _NET_SUPPORTING_WM_CHECK || { log "icewm did not start"; exit 1; }
    sleep 0.5
}
plug_in() { xrandr --output DUMMY1 --mode 1280x1024_60 --right-of DUMMY0; }
unplug() { xrandr --output DUMMY1 --off; }

start_two_monitors
home="$E2E_WORK/bacheca"
mkdir -p "$home"
convert -size 300x200 xc:'rgb(30,160,60)' "$home/verde.png"
quit() { kill "$E2E_PROGRAM_PID"; wait "$E2E_PROGRAM_PID" 2>/dev/null || true; sleep 0.5; }

# desk_is X-RANGE WIDTH [HEIGHT]: the desk screen's client area starts in
# the range ("0-1599", "1600-2879") and is that wide (and high).
desk_is() {
    local x y w h
    read -r x y w h < <(client_geometry "$desk")
    log "desk screen at $x,$y, $w x $h"
    [ "$x" -ge "${1%-*}" ] && [ "$x" -le "${1#*-}" ] && [ "$w" -eq "$2" ] &&
        { [ -z "${3:-}" ] || [ "$h" -eq "$3" ]; }
}
left=0-1599 right=1600-2879

E2E_PROGRAM_ARGS=(--show --fit --text 'A DESTRA' --font 'DejaVu Sans,40,bold' --screen DUMMY1
                  "$home/verde.png")
start_program "$home"
desk=$(wait_window '^Desk$') || { fail "no desk screen"; finish; }
sleep 1.5
screenshot by-name >/dev/null
check "--screen DUMMY1: maximised on the right monitor" desk_is $right 1280
unplug
sleep 1
screenshot unplugged >/dev/null
wait_for 15 desk_is $left 1600 || true
check "unplugged: maximised on the remaining monitor" desk_is $left 1600
check "the program runs on" program_running
plug_in
sleep 1
screenshot plugged-again >/dev/null
wait_for 15 desk_is $right 1280 || true
check "plugged in again: back on it" desk_is $right 1280
quit

E2E_PROGRAM_ARGS=(--show --screen 2 "$home/verde.png")
start_program "$home"
desk=$(wait_window '^Desk$') || { fail "no desk screen by number"; finish; }
sleep 1.5
check "--screen 2: the second monitor" desk_is $right 1280
quit

E2E_PROGRAM_ARGS=(--show --screen 1 --full-screen "$home/verde.png")
start_program "$home"
desk=$(wait_window '^Desk$') || { fail "no desk screen full screen"; finish; }
sleep 1.5
screenshot full-screen >/dev/null
check "--screen 1 --full-screen: the whole first monitor" desk_is 0-0 1600 1200
quit

# The same from the settings file's keys; the command line's picture.
E2E_PROGRAM_ARGS=("$home/verde.png")
start_program "$home" $'[desk]\r\nscreen=dummy1\r\nfull-screen=1\r\nshow=1\r\n'
desk=$(wait_window '^Desk$') || { fail "no desk screen from the settings file"; finish; }
sleep 1.5
screenshot keys >/dev/null
check "screen=dummy1, full-screen=1: the whole right monitor" desk_is 1600-1600 1280 1024
unplug
sleep 1
wait_for 15 desk_is $left 1600 1155 || true
check "unplugged: maximised, not full screen, on the other" desk_is $left 1600 1155
plug_in
sleep 1
wait_for 15 desk_is 1600-1600 1280 1024 || true
check "plugged in again: full screen on it again" desk_is 1600-1600 1280 1024
quit
rm -f "$home/vellamora.ini"

E2E_PROGRAM_ARGS=(--show --screen HDMI-1 "$home/verde.png")
start_program "$home"
desk=$(wait_window '^Desk$') || { fail "no desk screen with a missing monitor"; finish; }
sleep 1.5
check "a monitor not there is said" \
    grep -q '^vellamora: lo schermo "HDMI-1" non c.è (schermi: DUMMY0, DUMMY1)' "$E2E_WORK/program.log"
check "and the designer's monitor takes the desk screen" desk_is $left 1600
quit
finish
