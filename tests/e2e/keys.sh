#!/usr/bin/env bash
# The keyboard on a real desktop: on the desk screen F11 switches to full
# screen (no frame, no panel) and back, a composition always starts
# maximised, and Escape closes it as "Chiudi" does.
source "$(dirname "$0")/lib.sh"

start_desktop 1280x1024
folder="$E2E_WORK/desk"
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

click_at "$designer" 220 332   # "Crea Desk Screen"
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
click_at "$designer" 220 332
check "a composition starts maximised again" wait_for 10 maximised
press Escape
check "Escape closes the desk screen" wait_for 10 window_gone '^Desk$'
check "the program keeps running" program_running
finish
