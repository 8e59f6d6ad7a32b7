#!/usr/bin/env bash
# The notification icon under icewm: it is there from the credits notice on,
# its right button opens the designer's menu, "Nascondi nella Tray" hides the
# designer, its left button brings it back after "Lancio il programma...",
# "Edita Immagine" hands the picture to the desktop's opener, and "Esci"
# leaves no icon behind.
source "$(dirname "$0")/lib.sh"

start_desktop 1280x1024
folder="$E2E_WORK/desk"
mkdir -p "$folder"
picture="$folder/-x mare blu.png"
convert -size 40x30 xc:'rgb(30,60,200)' "$picture"

# The desktop's opener, replaced by one that only writes down its arguments.
opener="$E2E_WORK/opener"
mkdir -p "$opener"
cat > "$opener/xdg-open" <<'OPENER'
#!/bin/sh
printf '%s\n' "$#" "$@" > "$E2E_OPENED"
OPENER
chmod +x "$opener/xdg-open"
export E2E_OPENED="$E2E_WORK/opened"
export PATH="$opener:$PATH"
start_program "$folder" $'[ini]\r\ndesktop='"$picture"$'\r\n'

# The program's other unnamed windows: its popup menus (three items high)
# and its tooltips (one line high).
popups() {
    local w
    for w in $(xdotool search --onlyvisible --classname '^vellamora$' 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = vellamora ] || continue
        echo "$w $(client_geometry "$w")"
    done | awk '$4 > 64'
}
open_menu() { popups | awk '$5 >= 60 {print $1; found=1} END {exit !found}' | head -n1; }
menus_open() { popups | awk '$5 >= 60' | wc -l; }
open_tooltip() { popups | awk '$5 < 40 {print $1; found=1} END {exit !found}' | head -n1; }
# Clicks item N (0, 1, 2) of the open three-item menu.
choose_item() {
    local menu x y w h
    menu=$(open_menu) || return 1
    read -r x y w h < <(client_geometry "$menu")
    xdotool mousemove $((x + w / 2)) $((y + h * (2 * $1 + 1) / 6)) sleep 0.2 click 1
}
designer_shown() { [ -n "$(window_named '^Vellamora - ')" ]; }
designer_hidden() { ! designer_shown; }
menu_closed() { ! open_menu >/dev/null; }

wait_window '^Vellamora- Tinvarel$' >/dev/null || { fail "no credits notice"; finish; }
check "the icon is there while the credits notice waits" wait_for 10 tray_icon
confirm_message '^Vellamora- Tinvarel$'
wait_window '^Vellamora - ' >/dev/null || { fail "no designer after OK"; finish; }
sleep 0.5

icon=$(tray_icon) || { fail "no icon in the notification area"; finish; }
read -r ix iy iw ih < <(client_geometry "$icon")
log "icon at $ix,$iy size ${iw}x${ih}"
shot=$(screenshot icon)
bar=$(pixel "$shot" $((ix - 40)) $((iy + ih / 2)))   # the taskbar beside the tray
check "the icon is drawn in the notification area" \
    test "$(ink_in "$shot" "$ix" "$iy" "$iw" "$ih" "$bar")" -gt 100

xdotool mousemove --window "$icon" $((iw / 2)) $((ih / 2)) sleep 0.3 mousemove_relative 1 1
check "resting over the icon shows its tooltip" wait_for 10 open_tooltip
screenshot tooltip >/dev/null

click_tray_icon "$icon" 3
check "a right press opens the designer's menu" wait_for 10 open_menu
sleep 0.3
shot=$(screenshot menu)
read -r mx my mw mh < <(client_geometry "$(open_menu)")
log "menu at $mx,$my size ${mw}x${mh}"
check "only the program's own menu opens" test "$(menus_open)" -eq 1
# At the cursor, moved only as far as it takes to stay on the screen.
cursor_x=$((ix + iw / 2))
[ $((cursor_x + mw)) -le 1280 ] || cursor_x=$((1280 - mw))
check "the menu opens at the cursor, above the taskbar" \
    test "$mx" -eq "$cursor_x" -a $((my + mh)) -le "$iy"
check "the items are drawn in the program's look" \
    test "$(pixel "$shot" $((mx + 8)) $((my + mh / 2)))" = "221,230,245"

choose_item 1   # "Nascondi nella Tray"
check "Nascondi nella Tray hides the designer" wait_for 10 designer_hidden
check "the menu closes" wait_for 5 menu_closed
check "the program keeps running with the designer hidden" program_running

click_tray_icon "$icon"
box=$(wait_window '^Vellamora- Tinvarel$') || fail "a left press shows no message"
sleep 0.5
shot=$(screenshot message)
check "the message comes before the designer" window_gone '^Vellamora - '
read -r bx by bw bh < <(client_geometry "$box")
check "the message box holds its text" test "$(ink_in "$shot" "$bx" "$by" "$bw" "$bh" "$(pixel "$shot" $((bx + 2)) $((by + 2)))")" -gt 50
confirm_message '^Vellamora- Tinvarel$'
check "after OK the designer is shown" wait_for 10 designer_shown

# The designer's own context menu is the same menu.
designer=$(window_named '^Vellamora - ')
open_designer_menu "$designer"
check "a right click in the designer opens the menu" wait_for 10 open_menu
sleep 0.3
screenshot designer-menu >/dev/null
choose_item 2   # "Edita Immagine"
check "Edita Immagine starts the desktop's opener" wait_for 10 test -s "$E2E_OPENED"
expected="file://$(dirname "$picture")/-x%20mare%20blu.png"
if [ -s "$E2E_OPENED" ]; then
    log "the opener got: $(tr '\n' ' ' < "$E2E_OPENED")"
    check "the opener gets one argument, the picture's file URL" \
        test "$(cat "$E2E_OPENED")" = "1"$'\n'"$expected"
fi
check "Edita Immagine shows no message" window_gone '^Vellamora- Tinvarel$'

# "Esci" from the desk screen while the designer is hidden.
click_control "$designer" BitBtn1   # "Crea Desk Screen"
desk=$(wait_window '^Desk$') || { fail "no desk screen"; finish; }
click_tray_icon "$icon" 3
wait_for 10 open_menu || fail "no menu for hiding"
choose_item 1
check "the designer hides again" wait_for 10 designer_hidden
sleep 0.5
pick_desk_menu "$desk" Esci
check "Esci ends the program" wait_for 10 bash -c "! kill -0 $E2E_PROGRAM_PID"
sleep 0.5
shot=$(screenshot ended)
check "the icon's window is gone" bash -c "! xwininfo -id $icon >/dev/null 2>&1"
check "no icon is left in the notification area" \
    test "$(ink_in "$shot" "$ix" "$iy" "$iw" "$ih" "$bar")" -lt 20
finish
