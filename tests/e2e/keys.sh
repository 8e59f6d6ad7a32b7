#!/usr/bin/env bash
# The keyboard on a real desktop: on the desk screen F11 switches to full
# screen (no frame, no panel) and back, a composition always starts
# maximised, and Escape closes it as "Chiudi" does; in a gallery the arrow
# keys move to an entry and Enter loads it.
source "$(dirname "$0")/lib.sh"

start_desktop 1280x1024
folder="$E2E_WORK/desk"
mkdir -p "$folder"
convert -size 300x200 xc:'rgb(200,30,30)' "$folder/a-rosso.png"
convert -size 300x200 xc:'rgb(30,160,60)' "$folder/b-verde.png"
start_program "$folder"
confirm_message '^Vellamora- Tinvarel$'
designer=$(wait_window '^Vellamora - ') || { fail "no designer"; finish; }
sleep 0.5

geometry_is() {  # geometry_is X Y W H: the desk screen's client area
    local x y w h
    read -r x y w h < <(client_geometry "$desk")
    [ "$x $y $w $h" = "$*" ]
}
maximised() { read -r _ _ w h < <(client_geometry "$desk"); [ "$w" -eq 1280 ] && [ "$h" -gt 900 ] && [ "$h" -lt 1024 ]; }
press() { xdotool windowactivate --sync "$desk" 2>/dev/null || true; sleep 0.2; xdotool key "$1"; }

click_control "$designer" BitBtn1   # "Crea Desk Screen"
desk=$(wait_window '^Desk$') || { fail "no desk screen"; finish; }
check "the desk screen opens maximised" wait_for 10 maximised
press F11
check "F11 makes it full screen" wait_for 10 geometry_is 0 0 1280 1024
screenshot full-screen >/dev/null
press F11
check "F11 again makes it maximised" wait_for 10 maximised
press F11
wait_for 10 geometry_is 0 0 1280 1024 || fail "not full screen the second time"
xdotool windowactivate --sync "$designer" 2>/dev/null || true
click_control "$designer" BitBtn1
check "a composition starts maximised again" wait_for 10 maximised
press Escape
check "Escape closes the desk screen" wait_for 10 window_gone '^Desk$'
check "the program keeps running" program_running

# "Immagini": a click on the first entry composes it; Escape; then Down moves
# to the second without composing, and Enter composes it.
picture_is() { corner_is "$desk" "$1" "gallery-$1"; }
xdotool windowactivate --sync "$designer" 2>/dev/null || true
click_page_tab "$designer" Immagini
sleep 0.5
click_gallery_entry "$designer" 0   # a-rosso.png
desk=$(wait_window '^Desk$') || { fail "the gallery click composed nothing"; finish; }
sleep 1
check "a click on an entry composes it" picture_is 200,30,30
press Escape
wait_for 10 window_gone '^Desk$' || fail "Escape did not close the desk screen"
xdotool windowactivate --sync "$designer" 2>/dev/null || true
sleep 0.3
xdotool key Down
sleep 1
check "an arrow key only moves the selection" window_gone '^Desk$'
xdotool key Return
desk=$(wait_window '^Desk$' 10) || { fail "Enter on the entry composed nothing"; finish; }
sleep 1
check "Enter composes the entry moved to" picture_is 30,160,60
finish
