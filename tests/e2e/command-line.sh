#!/usr/bin/env bash
# A folder or a picture named on the command line, as a desktop's "Open with"
# or a menu entry gives it: a folder becomes the galleries' folder; a picture
# becomes the background, in place of the settings file's, and its folder the
# galleries'; anything else is said once and the program starts as without.
source "$(dirname "$0")/lib.sh"

start_desktop 1280x1024
home="$E2E_WORK/installed"       # where the program is started from
photos="$E2E_WORK/Foto estate"
mkdir -p "$home" "$photos"
convert -size 300x200 xc:'rgb(30,160,60)' "$photos/verde.png"
convert -size 300x200 xc:'rgb(200,30,30)' "$home/rosso.png"
printf 'dalla cartella' > "$photos/nota.txt"
white=255,255,255

# compose_shows COLOUR: "Crea Desk Screen" shows a picture of that colour.
compose_shows() {
    local desk
    click_control "$designer" BitBtn1
    desk=$(wait_window '^Desk$') || return 1
    sleep 1
    corner_is "$desk" "$1" "compose-$1"
}
run() {  # run NAME ARGUMENTS...: starts the program, settings naming rosso.png
    E2E_PROGRAM_ARGS=("${@:2}")
    start_program "$home" $'[ini]\r\ndesktop='"$home/rosso.png"$'\r\n'
    confirm_message '^Vellamora- Tinvarel$'
}
quit() { kill "$E2E_PROGRAM_PID"; wait "$E2E_PROGRAM_PID" 2>/dev/null || true; sleep 0.5; }

run picture "$photos/verde.png"
designer=$(wait_window '^Vellamora - ') || { fail "no designer with a picture"; finish; }
sleep 0.5
shot=$(screenshot picture-designer)
read -r dx dy _ _ < <(client_geometry "$designer")
read -r ex ey < <(gallery_entry_place 0)
check "the galleries list the picture's folder" \
    test "$(ink_in "$shot" $((dx + ex - 45)) $((dy + ey - 6)) 100 12 $white)" -gt 10
check "the picture given is the background, not the settings file's" compose_shows 30,160,60
quit

run folder "$photos"
designer=$(wait_window '^Vellamora - ') || { fail "no designer with a folder"; finish; }
sleep 0.5
check "with a folder the settings file's picture stays" compose_shows 200,30,30
xdotool windowactivate --sync "$designer" 2>/dev/null || true
click_gallery_entry "$designer" 0   # nota.txt, the folder's only text
sleep 1
desk=$(wait_window '^Desk$')
shot=$(screenshot folder-text)
read -r x y _ _ < <(client_geometry "$desk")
check "the folder's text file is in \"Testi\" and composes" \
    test "$(ink_in "$shot" $((x + 72)) $((y + 128)) 80 12 200,30,30)" -gt 20
quit

run refused "$photos/nota.txt"
check "a path that is no picture is said once" wait_window '^Vellamora- Tinvarel$' 10
screenshot refused-report >/dev/null
confirm_message '^Vellamora- Tinvarel$'
designer=$(wait_window '^Vellamora - ') || { fail "no designer after the report"; finish; }
sleep 1
check "no second message" window_gone '^Vellamora- Tinvarel$'
check "then it starts as without: the settings file's picture" compose_shows 200,30,30
quit
finish
