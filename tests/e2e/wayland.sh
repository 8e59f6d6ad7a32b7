#!/usr/bin/env bash
# On a Wayland desktop (weston, with XWayland): where XWayland is offered the
# program runs through X11, where only Wayland is it runs natively, and a user's
# QT_QPA_PLATFORM is obeyed. In both ways the credits notice, the designer, a
# composition, the desk screen's menu and the colour dialog work.
#
# weston runs with its X11 backend on Xvfb: its output is a window there, so
# screenshots of Xvfb show the Wayland desktop, and xdotool on Xvfb is the
# seat's mouse and keyboard, which weston hands to the focused client.
source "$(dirname "$0")/lib.sh"

OUTPUT_W=1280 OUTPUT_H=1024
BACKGROUND="0,192,0"        # weston's plain background (weston.ini below)
RED="200,30,30"             # the composition's picture

start_wayland_desktop() {
    export XDG_RUNTIME_DIR="$E2E_WORK/runtime" HOME="$E2E_WORK/home"
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
    mkdir -p "$HOME"
    unset WAYLAND_DISPLAY WAYLAND_SOCKET XDG_SESSION_TYPE QT_QPA_PLATFORM
    # A strip of Xvfb below weston's output: weston follows the mouse only
    # after the pointer has entered its window, so it leaves and comes back.
    exec 5> "$E2E_WORK/display"
    Xvfb -displayfd 5 -screen 0 "${OUTPUT_W}x$((OUTPUT_H + 40))x24" -nolisten tcp -noreset \
        >"$E2E_WORK/xvfb.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_for 20 test -s "$E2E_WORK/display" || { log "Xvfb did not start"; exit 1; }
    exec 5>&-
    export DISPLAY=":$(head -n1 "$E2E_WORK/display")"
    cat > "$E2E_WORK/weston.ini" <<EOF
[core]
idle-time=0
[shell]
background-color=0xff00c000
panel-position=none
locking=false
animation=none
close-animation=none
startup-animation=none
focus-animation=none
EOF
    # The pixman renderer: weston's GL renderer stalled on Xvfb.
    weston --backend=x11-backend.so --use-pixman --xwayland --socket=wayland-e2e \
        --width=$OUTPUT_W --height=$OUTPUT_H --config="$E2E_WORK/weston.ini" \
        --log="$E2E_WORK/weston.log" >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    WAYLAND=wayland-e2e
    wait_for 20 test -S "$XDG_RUNTIME_DIR/$WAYLAND" || { log "weston did not start"; exit 1; }
    wait_for 20 grep -q 'xserver listening on display' "$E2E_WORK/weston.log" ||
        { log "weston offers no XWayland"; exit 1; }
    XWAYLAND=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$E2E_WORK/weston.log")
    # weston starts XWayland at its first client.
    wait_for 20 env DISPLAY="$XWAYLAND" xdpyinfo || { log "XWayland did not start"; exit 1; }
    log "weston on $DISPLAY, Wayland socket $WAYLAND, XWayland on $XWAYLAND"
    xdotool mousemove $((OUTPUT_W / 2)) $((OUTPUT_H + 20)) sleep 0.2 \
        mousemove $((OUTPUT_W / 2)) $((OUTPUT_H / 2))
}

# run_program [VARIABLE=VALUE...]: the program on the Wayland desktop, with
# neither DISPLAY nor QT_QPA_PLATFORM unless given, and Qt saying which
# platform it loaded.
run_program() {
    local folder="$E2E_WORK/desk"
    mkdir -p "$folder"
    cp "$E2E_PROGRAM" "$folder/vellamora"
    printf '[ini]\r\ndesktop=%s\r\n' "$folder/rosso.png" > "$folder/vellamora.ini"
    : > "$E2E_WORK/program.log"
    (cd "$folder" && exec env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY="$WAYLAND" \
        QT_LOGGING_RULES=qt.qpa.plugin=true "$@" ./vellamora >"$E2E_WORK/program.log" 2>&1) &
    E2E_PROGRAM_PID=$!
    E2E_PIDS+=($E2E_PROGRAM_PID)
}
loaded_platform() { grep -q "Successfully loaded Qt platform plugin \"$1\"" "$E2E_WORK/program.log"; }
program_ended() { ! kill -0 "$E2E_PROGRAM_PID" 2>/dev/null; }

# The program's X11 windows, on XWayland's display.
on_xwayland() { DISPLAY=$XWAYLAND "$@"; }
# weston activates an X11 window up to a second after it is shown or another
# is hidden; a click on it before then is lost.
active() {  # active WINDOW-ID
    [ "$(on_xwayland xprop -root _NET_ACTIVE_WINDOW | awk '{print $NF}')" = "$(printf '0x%x' "$1")" ]
}
no_x11_window() { [ -z "$(on_xwayland xdotool search --onlyvisible --name . 2>/dev/null)" ]; }

point() {  # point X Y [BUTTON]: a click at a place of weston's output
    xdotool mousemove "$1" "$2" sleep 0.1 click "${3:-1}"
}
# point_control NAME: a click on the designer's control, the designer's client
# area being at dx, dy of the output.
point_control() {
    local x y
    read -r x y < <(control_middle "$1") || return 1
    point $((dx + x)) $((dy + y))
}

# "X Y W H" of the pixels a mask leaves white, nothing when there are none;
# a black border keeps the corners out of the trimming colour.
white_box() {
    local box
    box=$(convert "$@" -bordercolor black -border 1 -format '%@' info: 2>/dev/null)
    [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 0
    [ "${BASH_REMATCH[1]}" -gt 0 ] || return 0
    echo "$((BASH_REMATCH[3] - 1)) $((BASH_REMATCH[4] - 1)) ${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
}
# What covers weston's background, without the pointer's arrow (thinner than
# the opening), and where the picture shows.
windows_box() {
    white_box "$1" -crop "${OUTPUT_W}x${OUTPUT_H}+0+0" +repage -fuzz 4% -fill black \
        -opaque "rgb($BACKGROUND)" -fill white +opaque black -morphology Open Square:12
}
picture_box() {
    white_box "$1" -crop "${OUTPUT_W}x${OUTPUT_H}+0+0" +repage -fuzz 8% -fill black \
        +opaque "rgb($RED)" -fill white -opaque "rgb($RED)"
}
# The colour dialog's spectrum brings tens of thousands of colours; the
# designer and the desk screen have under a thousand.
colours_in() { convert "$1" -format '%k' info:; }
spectrum_shows() { [ "$(colours_in "$(screenshot "$1")")" -gt 10000 ]; }
spectrum_gone() { [ "$(colours_in "$(screenshot "$1")")" -lt 5000 ]; }
# A window the size of the designer (750 x 372 inside its frame) alone on the
# desktop: sets DESIGNER to its client area's "X Y".
designer_alone() {
    local x y w h margin
    read -r x y w h < <(windows_box "$(screenshot "$1")") || return 1
    [ "$w" -ge 750 ] && [ "$w" -lt 800 ] && [ "$h" -ge 372 ] && [ "$h" -lt 440 ] || return 1
    margin=$(((w - 750) / 2))
    DESIGNER="$((x + margin)) $((y + h - margin - 372))"
}
something_shows() { [ -n "$(windows_box "$(screenshot "$1")")" ]; }
# weston repaints after a program's last window went only when the pointer
# moves: the next start must not find the last one's windows on the screen.
nothing_shows() { xdotool mousemove_relative -- 1 1; ! something_shows "$1"; }

# The composition seen on the screenshot: the picture at the desk screen's
# client corner CORNER-X CORNER-Y, at its own size, the text over it.
check_picture() {  # check_picture SHOT CORNER-X CORNER-Y TOLERANCE
    local shot=$1 cx=$2 cy=$3 tolerance=$4 x y w h
    read -r x y w h < <(picture_box "$shot") || { fail "$MODE: the picture does not show"; return; }
    log "$MODE: picture at $x,$y size ${w}x${h}"
    check "$MODE: the picture keeps its own size" test "$w" -eq 400 -a "$h" -eq 300
    check "$MODE: the picture sits at the desk screen's top-left corner" \
        test $((x - cx)) -ge 0 -a $((x - cx)) -le "$tolerance" -a $((y - cy)) -ge 0 -a $((y - cy)) -le "$tolerance"
    check "$MODE: the text is written over the picture at 72, 128" \
        test "$(ink_in "$shot" $((x + 72)) $((y + 128)) 80 14 $RED)" -gt 20
}
# The desk screen's menu at 600, 600: ink where it opens on the white window.
# Through XWayland weston at times shows the opened menu (mapped on XWayland)
# only once the pointer moves again: the pointer moves off the menu, which
# leaves its items unselected.
menu_shows() { [ "$(ink_in "$(screenshot "$MODE-menu")" 615 605 90 50 255,255,255)" -gt 50 ]; }
check_menu() {
    point 600 600 3
    sleep 0.3
    xdotool mousemove 590 590
    check "$MODE: the desk screen's menu opens at the pointer" wait_for 10 menu_shows
}

mkdir -p "$E2E_WORK/desk"
convert -size 400x300 "xc:rgb($RED)" "$E2E_WORK/desk/rosso.png"
start_wayland_desktop

# Through XWayland: weston offers it, so the program takes X11 by itself.
MODE=xwayland
run_program DISPLAY="$XWAYLAND"
credits=$(on_xwayland wait_window '^Vellamora- Tinvarel$') ||
    { fail "$MODE: no credits notice among XWayland's windows"; finish; }
check "$MODE: Qt loaded its X11 platform" loaded_platform xcb
screenshot "$MODE-credits" >/dev/null
xdotool key Return
designer=$(on_xwayland wait_window '^Vellamora - ') || { fail "$MODE: no designer after OK"; finish; }
check "$MODE: the credits notice closes" wait_for 10 on_xwayland window_gone '^Vellamora- Tinvarel$'
# Its frame at the designed place 192, 124, the client inside weston's frame
# (weston frames the window first at the corner, then moves it there).
at_fixed_place() {
    read -r dx dy dw dh < <(on_xwayland client_geometry "$designer")
    [ $((dx - 192)) -ge 0 ] && [ $((dx - 192)) -le 10 ] && [ $((dy - 124)) -ge 0 ] && [ $((dy - 124)) -le 40 ]
}
check "$MODE: the designer keeps its fixed place" wait_for 10 at_fixed_place
log "$MODE: designer client at $dx,$dy size ${dw}x${dh}"
check "$MODE: the designer has its designed size" test "$dw" -eq 750 -a "$dh" -eq 372
sleep 0.5
screenshot "$MODE-designer" >/dev/null

point_control BitBtn1   # "Crea Desk Screen"
desk=$(on_xwayland wait_window '^Desk$') || { fail "$MODE: no desk screen"; finish; }
maximised() { read -r _ _ w h < <(on_xwayland client_geometry "$desk"); [ "$w" -gt 1200 ] && [ "$h" -gt 900 ]; }
check "$MODE: the desk screen is maximised" wait_for 10 maximised
check "$MODE: the desk screen is active" wait_for 10 active "$desk"
read -r x y _ _ < <(on_xwayland client_geometry "$desk")
check_picture "$(screenshot "$MODE-desk")" "$x" "$y" 0
check_menu
xdotool key Down Return             # "Chiudi"
check "$MODE: Chiudi hides the desk screen" wait_for 10 on_xwayland window_gone '^Desk$'
check "$MODE: the designer is active again" wait_for 10 active "$designer"

point_control BitBtn4   # "Colore Sfondo"
if dialog=$(on_xwayland wait_window '^Seleziona colore$' 10); then
    log "$MODE: colour dialog client at $(on_xwayland client_geometry "$dialog")"
    check "$MODE: the colour dialog shows" wait_for 10 spectrum_shows "$MODE-colour"
    xdotool key Escape
    check "$MODE: Escape cancels the colour dialog" wait_for 10 on_xwayland window_gone '^Seleziona colore$'
    check "$MODE: the colour dialog is gone from the screen" wait_for 10 spectrum_gone "$MODE-after-colour"
else
    fail "$MODE: the colour dialog does not open as an X11 window"
fi

wait_for 10 active "$designer" || fail "$MODE: the designer is not active after the dialog"
point_control BitBtn1
if desk=$(on_xwayland wait_window '^Desk$'); then
    wait_for 10 active "$desk" || fail "$MODE: the second desk screen is not active"
else
    fail "$MODE: no second desk screen"
fi
point 600 600 3
sleep 0.5
xdotool key Up Return               # "Esci"
check "$MODE: Esci ends the program" wait_for 10 program_ended
check "$MODE: its windows leave the screen" wait_for 30 nothing_shows "$MODE-ended"

# A user who asks for Wayland gets it, though XWayland is there.
MODE=asked
run_program DISPLAY="$XWAYLAND" QT_QPA_PLATFORM=wayland
check "$MODE: the credits notice shows" wait_for 15 something_shows "$MODE-credits"
check "$MODE: Qt loaded its Wayland platform" loaded_platform wayland
check "$MODE: no window of the program on XWayland" no_x11_window
kill "$E2E_PROGRAM_PID" 2>/dev/null || true
check "$MODE: the program ended" wait_for 10 program_ended
check "$MODE: its windows leave the screen" wait_for 30 nothing_shows "$MODE-ended"

# Where only Wayland exists (no DISPLAY): natively, Qt's own choice.
MODE=native
run_program
check "$MODE: the credits notice shows" wait_for 15 something_shows "$MODE-credits"
check "$MODE: Qt loaded its Wayland platform" loaded_platform wayland
xdotool key Return
if ! wait_for 15 designer_alone "$MODE-designer"; then fail "$MODE: no designer after OK"; finish; fi
read -r dx dy <<< "$DESIGNER"
log "$MODE: designer client at $dx,$dy (the compositor's choice)"
point_control BitBtn1   # "Crea Desk Screen"
fills_output() { [ "$(windows_box "$(screenshot "$MODE-desk")")" = "0 0 $OUTPUT_W $OUTPUT_H" ]; }
check "$MODE: the desk screen is maximised over the whole output" wait_for 10 fills_output
sleep 0.5
# Maximised, its client area starts under its title bar at the output's corner.
check_picture "$(screenshot "$MODE-desk")" 0 0 40
check_menu
xdotool key Down Return             # "Chiudi"
check "$MODE: Chiudi hides the desk screen" wait_for 10 designer_alone "$MODE-after-chiudi"
read -r dx dy <<< "$DESIGNER"

point_control BitBtn4   # "Colore Sfondo"
if wait_for 10 spectrum_shows "$MODE-colour"; then
    log "ok: $MODE: the colour dialog shows"
    xdotool key Escape
    check "$MODE: Escape cancels the colour dialog" wait_for 10 spectrum_gone "$MODE-after-colour"
else
    fail "$MODE: the colour dialog does not show"
fi

point_control BitBtn1
wait_for 10 fills_output || fail "$MODE: no second desk screen"
sleep 0.5
point 600 600 3
sleep 0.5
xdotool key Up Return               # "Esci"
check "$MODE: Esci ends the program" wait_for 10 program_ended
finish
