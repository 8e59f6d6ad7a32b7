#!/usr/bin/env bash
# Files dragged from a file manager (a stand-in that drags the files it is
# given) and dropped on the real windows: a picture on the designer goes into
# the picture path, a text file on the text box loads into it, a picture on
# the desk screen recomposes it.
source "$(dirname "$0")/lib.sh"

start_desktop 1280x1024
folder="$E2E_WORK/desk"
files="$E2E_WORK/file manager"
mkdir -p "$folder" "$files"
convert -size 300x200 xc:'rgb(30,160,60)' "$files/verde.png"
convert -size 300x200 xc:'rgb(30,60,200)' "$files/blu.bmp"
convert -size 300x200 xc:'rgb(220,200,20)' "$files/giallo.bmp"
convert -size 300x200 xc:'rgb(200,30,30)' "$folder/rosso.png"
printf 'Dal file\r\ntrascinato' > "$files/nota.txt"
# The path box starts with the settings file's picture: a drop replaces it.
start_program "$folder" $'[ini]\r\ndesktop='"$folder/rosso.png"$'\r\n'
confirm_message '^Vellamora- Tinvarel$'
designer=$(wait_window '^Vellamora - ') || { fail "no designer"; finish; }
sleep 0.5

# drag FILE WINDOW X Y (or drag FILE WINDOW "X Y"): presses on the stand-in, which starts dragging the
# file, and moves in steps to X, Y of the window's client area, then lets go.
drag() {
    local file=$1 window=$2 x y source sx sy wx wy i
    read -r x y <<<"${*:3}"
    "$E2E_DRAG_SOURCE" "$file" >>"$E2E_WORK/drag-source.log" 2>&1 &
    E2E_PIDS+=($!)
    source=$(wait_window '^drag-source$') || return 1
    sleep 0.5
    read -r sx sy _ _ < <(client_geometry "$source")
    read -r wx wy _ _ < <(client_geometry "$window")
    xdotool mousemove $((sx + 60)) $((sy + 60)) sleep 0.2 mousedown 1
    for i in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((sx + 60 + (wx + x - sx - 60) * i / 8)) $((sy + 60 + (wy + y - sy - 60) * i / 8)) sleep 0.15
    done
    xdotool mouseup 1
    sleep 0.5
    xdotool windowkill "$source" 2>/dev/null || true
}
compose_shows() {  # compose_shows COLOUR: the desk screen's picture
    desk=$(wait_window '^Desk$' 10) || return 1
    sleep 1
    corner_is "$desk" "$1" "desk-$1"
}

drag "$files/verde.png" "$designer" "$(control_middle Edit1)"   # onto the picture path box
sleep 0.5
screenshot designer-after-picture >/dev/null
check "a picture dropped on the designer composes nothing" window_gone '^Desk$'
xdotool windowactivate --sync "$designer" 2>/dev/null || true
click_control "$designer" BitBtn1   # "Crea Desk Screen"
check "dropped on the path box it replaced the path" compose_shows 30,160,60
pick_desk_menu "$desk" Chiudi
wait_for 10 window_gone '^Desk$' || fail "Chiudi did not hide the desk screen"

drag "$files/giallo.bmp" "$designer" "$(designer_ground)"   # onto the designer's plain ground
xdotool windowactivate --sync "$designer" 2>/dev/null || true
click_control "$designer" BitBtn1
check "dropped anywhere on the designer it goes into the path" compose_shows 220,200,20
pick_desk_menu "$desk" Chiudi
wait_for 10 window_gone '^Desk$' || fail "Chiudi did not hide the desk screen"

drag "$files/nota.txt" "$designer" "$(control_middle Memo1)"   # onto the text box
xdotool windowactivate --sync "$designer" 2>/dev/null || true
click_control "$designer" BitBtn1
desk=$(wait_window '^Desk$' 10) || { fail "no desk screen"; finish; }
sleep 1
shot=$(screenshot text-dropped)
read -r x y _ _ < <(client_geometry "$desk")
check "the text file dropped on the text box is the text: two lines" \
    test "$(ink_in "$shot" $((x + 72)) $((y + 142)) 60 12 220,200,20)" -gt 20
check "and its first line is all of the first line" \
    test "$(ink_in "$shot" $((x + 72 + 60)) $((y + 128)) 150 12 220,200,20)" -eq 0

drag "$files/blu.bmp" "$desk" 640 500          # onto the desk screen
check "a picture dropped on the desk screen recomposes it" compose_shows 30,60,200
check "the program keeps running" program_running
finish
