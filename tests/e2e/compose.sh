#!/usr/bin/env bash
# Start-up, credits, the designer and one composition, seen on a real screen.
source "$(dirname "$0")/lib.sh"

start_desktop 1280x1024
folder="$E2E_WORK/desk"
mkdir -p "$folder"
convert -size 400x300 xc:'rgb(200,30,30)' "$folder/rosso.png"
start_program "$folder" $'[ini]\r\ndesktop='"$folder/rosso.png"$'\r\n'

credits=$(wait_window '^Vellamora- Tinvarel$') || { fail "no credits notice"; finish; }
check "the designer waits for the credits notice" window_gone '^Vellamora - '
screenshot credits >/dev/null
confirm_message '^Vellamora- Tinvarel$'

designer=$(wait_window '^Vellamora - ') || { fail "no designer after OK"; finish; }
sleep 0.5
shot=$(screenshot designer)
read -r dx dy dw dh < <(client_geometry "$designer")
log "designer client at $dx,$dy size ${dw}x${dh}"
check "the designer has its designed size" test "$dw" -eq 750 -a "$dh" -eq 372

click_control "$designer" BitBtn1   # "Crea Desk Screen"
desk=$(wait_window '^Desk$') || { fail "no desk screen"; finish; }
# The window manager maximises it when it answers: wait for the work area.
maximised() { read -r _ _ w h < <(client_geometry "$desk"); [ "$w" -eq 1280 ] && [ "$h" -gt 900 ]; }
check "the desk screen is maximised" wait_for 10 maximised
sleep 0.5
shot=$(screenshot desk)
read -r x y w h < <(client_geometry "$desk")
log "desk screen client at $x,$y size ${w}x${h}"
check "the picture sits at the top-left corner" test "$(pixel "$shot" $((x + 5)) $((y + 5)))" = "200,30,30"
check "the picture keeps its own size" test "$(pixel "$shot" $((x + 399)) $((y + 299)))" = "200,30,30"
check "the window colour shows beside it" test "$(pixel "$shot" $((x + 405)) $((y + 150)))" != "200,30,30"
check "the text is written over the picture at 72, 128" \
    test "$(ink_in "$shot" $((x + 72)) $((y + 128)) 80 14 200,30,30)" -gt 20

open_desk_menu "$desk"
screenshot menu >/dev/null
xdotool key Up Return          # the last item: "Esci"
check "Esci ends the program" wait_for 10 bash -c "! kill -0 $E2E_PROGRAM_PID"
finish
