#!/usr/bin/env bash
# The program's message boxes on a real window manager: the credits notice,
# "Lancio il programma..." and the error report each come up with their frame
# centred on the screen's work area, stay where the user drags them, and are
# wide enough for the window manager to show their whole title.
source "$(dirname "$0")/lib.sh"

start_desktop 1280x1024
folder="$E2E_WORK/desk"
start_program "$folder"
title='^Vellamora- Tinvarel$'

# The work area "X Y WIDTH HEIGHT" (the screen less the taskbar).
read -r ax ay aw ah < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | awk '{print $1, $2, $3, $4}')
log "work area at $ax,$ay size ${aw}x${ah}"

# The frame "X Y WIDTH HEIGHT" of a window, then its top edge and the side
# border's width (the title bar lies between them).
frame_geometry() {
    local l r t b x y w h
    read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    read -r x y w h < <(client_geometry "$1")
    echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b)) "$t" "$l"
}
# How far the frame's centre is from the work area's, "DX DY" in pixels.
off_centre() {
    local fx fy fw fh
    read -r fx fy fw fh _ < <(frame_geometry "$1")
    awk -v a="$((2 * fx + fw - 2 * ax - aw))" -v b="$((2 * fy + fh - 2 * ay - ah))" \
        'BEGIN {print a / 2, b / 2}'
}
# Centred within two pixels each way.
centred() {
    local dx dy
    read -r dx dy < <(off_centre "$1")
    awk -v x="$dx" -v y="$dy" 'BEGIN {exit !(x >= -2 && x <= 2 && y >= -2 && y <= 2)}'
}
# check_centred NAME WINDOW: centred once the window manager has framed it,
# and still there a moment later.
check_centred() {
    wait_for 5 centred "$2" || true
    sleep 1
    read -r fx fy fw fh _ < <(frame_geometry "$2")
    log "$1: frame at $fx,$fy size ${fw}x${fh}, off the centre by $(off_centre "$2")"
    check "$1 is centred on the work area" centred "$2"
}

# The title bar of a box as a picture of its own: title_bar SHOT WINDOW FILE
title_bar() {
    local fx fy fw t l
    read -r fx fy fw _ t l < <(frame_geometry "$2")
    convert "$1" -crop "${fw}x$((t - l))+${fx}+$((fy + l))" +repage "$3"
}
activate() { xdotool windowactivate --sync "$1" 2>/dev/null || true; sleep 0.3; }

# The credits notice.
box=$(wait_window "$title") || { fail "no credits notice"; finish; }
check_centred "the credits notice" "$box"
activate "$box"
shot=$(screenshot credits)
# Its title as the window manager writes it: the middle of a wide title bar,
# away from the buttons at its ends, trimmed to the ink.
title_bar "$shot" "$box" "$E2E_OUT/$E2E_NAME-credits-bar.png"
read -r _ _ bw _ _ < <(frame_geometry "$box")
convert "$E2E_OUT/$E2E_NAME-credits-bar.png" -crop "$((bw - 120))x100+60+0" +repage \
    -fuzz 15% -trim +repage "$E2E_OUT/$E2E_NAME-title.png"
title_width=$(identify -format '%w' "$E2E_OUT/$E2E_NAME-title.png")
log "the title is $title_width px wide in the title bar"
check "the title bar shows the title" test "$title_width" -gt 60

# check_whole_title NAME SHOT WINDOW FILE-NAME: the whole title, as the
# window manager draws it in the wide credits notice, is in this box's bar.
check_whole_title() {
    local bar="$E2E_OUT/$E2E_NAME-$4-bar.png" frame_w misses
    title_bar "$2" "$3" "$bar"
    read -r _ _ frame_w _ _ < <(frame_geometry "$3")
    # "N @ X,Y" for the best place; an error when nowhere comes close.
    misses=$({ compare -metric AE -fuzz 10% -subimage-search "$bar" \
        "$E2E_OUT/$E2E_NAME-title.png" null: 2>&1 || true; } |
        awk '/^[0-9.e+]+ @ / {print int($1); found = 1} END {if (!found) print "-"}')
    log "$1: frame ${frame_w} px wide; the whole title differs in ${misses} pixels at best"
    check "$1 shows its whole title" found_within 10 "$misses"
}
found_within() { [ "$2" != - ] && [ "$2" -le "$1" ]; }

# Dragged by its title bar, it stays where the user put it.
read -r fx fy fw _ t _ < <(frame_geometry "$box")
# The window manager follows the pointer step by step, as a hand moves it.
xdotool mousemove $((fx + fw / 2)) $((fy + t / 2)) mousedown 1 sleep 0.3
for _ in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove_relative -- -20 -15 sleep 0.05; done
xdotool sleep 0.3 mouseup 1
sleep 1
read -r mx my _ _ _ < <(frame_geometry "$box")
log "dragged to $mx,$my"
check "a dragged box stays where it was dropped" test "$mx" -eq $((fx - 200)) -a "$my" -eq $((fy - 150))
confirm_message "$title"
designer=$(wait_window '^Vellamora - ') || { fail "no designer"; finish; }
sleep 0.5

# "Lancio il programma...", from a left press on the notification icon.
wait_for 10 tray_icon || { fail "no notification icon"; finish; }
icon=$(tray_icon)
click_tray_icon "$icon"
box=$(wait_window "$title") || { fail "no Lancio il programma..."; finish; }
check_centred "Lancio il programma..." "$box"
activate "$box"
shot=$(screenshot lancio)
check_whole_title "Lancio il programma..." "$shot" "$box" lancio
confirm_message "$title"
designer_shown() { [ -n "$(window_named '^Vellamora - ')" ]; }
wait_for 10 designer_shown || { fail "no designer after OK"; finish; }
sleep 0.5

# The error report, from a save into a folder that does not exist.
activate "$designer"
click_control "$designer" BitBtn3   # "Salva File eti"
dialog=$(wait_window '^(Salva come|Save As)$') || { fail "no save dialog"; finish; }
activate "$dialog"
sleep 0.3
xdotool type --delay 30 "$folder/mancante/prova"
xdotool key Return
box=$(wait_window "$title") || { fail "no error report"; finish; }
check_centred "the error report" "$box"
activate "$box"
shot=$(screenshot error)
check_whole_title "the error report" "$shot" "$box" error
confirm_message "$title"
check "OK closes the error report" wait_for 10 window_gone "$title"
check "the program goes on" program_running
finish
