#!/usr/bin/env bash
# "Centra" on a real window manager: the first composition puts the text's
# top-left corner at the middle of the designed window, every later one at
# the middle of the window as it was last shown (maximised), also after the
# desk screen was hidden by "Chiudi", by "Designer" or by its close box,
# which destroy its X11 window.
source "$(dirname "$0")/lib.sh"

start_desktop 1280x1024
folder="$E2E_WORK/desk"
start_program "$folder"
confirm_message '^Vellamora- Tinvarel$'
designer=$(wait_window '^Vellamora - ') || { fail "no designer"; finish; }
sleep 0.5
click_control "$designer" CheckBox3   # "Centra"

# The top-left corner of the text's ink in the desk screen's client area.
text_corner() {
    local shot=$1 x y w h
    read -r x y w h < <(client_geometry "$desk")
    convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage -fuzz 20% -trim -format '%X %Y\n' info: |
        tr -d '+'
}
# Its outer size while shown, frame included, from the window manager.
outer_size() {
    local l r t b w h
    read -r l r t b < <(xprop -id "$desk" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    read -r _ _ w h < <(client_geometry "$desk")
    echo $((w + l + r)) $((h + t + b))
}
maximised() { read -r _ _ w h < <(client_geometry "$desk"); [ "$w" -eq 1280 ] && [ "$h" -gt 900 ]; }
# compose NAME: "Crea Desk Screen", then the text's corner (tx, ty) once
# maximised.
compose() {
    xdotool windowactivate --sync "$designer" 2>/dev/null || true
    click_control "$designer" BitBtn1
    desk=$(wait_window '^Desk$') || return 1
    wait_for 10 maximised || return 1
    sleep 0.5
    read -r tx ty < <(text_corner "$(screenshot "$1")")
}
# near X Y EXPECTED-X EXPECTED-Y: the ink starts within a few pixels of it.
near() { [ "$1" -ge "$3" ] && [ "$1" -le $(($3 + 4)) ] && [ "$2" -ge "$4" ] && [ "$2" -le $(($4 + 6)) ]; }

compose first || { fail "no desk screen"; finish; }
log "first composition: text at $tx,$ty"
check "the first composition uses the designed size (435, 320)" near "$tx" "$ty" 435 320
read -r ow oh < <(outer_size)
log "maximised outer size ${ow}x${oh}"
compose second
check "the next one uses the maximised size" near "$tx" "$ty" $((ow / 2)) $((oh / 2))

hide_by() {
    case $1 in
        chiudi) pick_desk_menu "$desk" Chiudi ;;
        designer) pick_desk_menu "$desk" Designer ;;
        closebox)  # the frame's close button, at the right end of its title bar
            local l r t b x y w h
            read -r l r t b < <(xprop -id "$desk" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
            read -r x y w h < <(client_geometry "$desk")
            xdotool mousemove $((x + w + r - t / 2 - 2)) $((y - t / 2)) sleep 0.2 click 1 ;;
    esac
}
for way in chiudi designer closebox; do
    hide_by "$way"
    check "the desk screen hides by $way" wait_for 10 window_gone '^Desk$'
    check "the program keeps running after $way" program_running
    compose "after-$way" || { fail "no desk screen after $way"; continue; }
    log "after $way: text at $tx,$ty"
    check "after $way the text goes to the middle of the window last shown" \
        near "$tx" "$ty" $((ow / 2)) $((oh / 2))
done
finish
