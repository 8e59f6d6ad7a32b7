#!/usr/bin/env bash
# A composition given at start, from the settings file's [desk] section and
# the command line (which wins), and --show: no credits notice, the desk
# screen composed at once, the designer behind the notification icon; a
# wrong value said in one line on standard error, the rest applied.
source "$(dirname "$0")/lib.sh"

start_desktop 1280x1024
home="$E2E_WORK/bacheca"
mkdir -p "$home"
convert -size 300x200 xc:'rgb(30,160,60)' "$home/verde.png"
printf 'AVVISO\r\nOGGI' > "$home/avviso.txt"
credits='^Vellamora- Tinvarel$'

# colour_count FILE X Y W H R,G,B: how many pixels of the region show the colour.
colour_count() {
    local differ
    differ=$(ink_in "$@")
    echo $(($4 * $5 - ${differ%%.*}))
}
quit() {
    kill "$E2E_PROGRAM_PID"
    wait "$E2E_PROGRAM_PID" 2>/dev/null || true
    rm -f "$home/vellamora.ini"
    sleep 0.5
}

# The file shows the text file centred in red, without the picture, on blue;
# the command line's yellow replaces the blue, its wrong text colour is not
# taken.
E2E_PROGRAM_ARGS=(--background '#FFFF00' --text-colour bianco)
start_program "$home" $'[ini]\r\ndesktop='"$home/verde.png"$'\r\n[desk]\r\nshow=1\r\npicture=0\r\n'$'background=#0000FF\r\ntext-file=avviso.txt\r\nfont=DejaVu Sans,36,bold\r\n'$'text-colour=#FF0000\r\ncentre=yes\r\nscreen=HDMI-9\r\n'
desk=$(wait_window '^Desk$') || { fail "no desk screen with show=1"; finish; }
sleep 1.5
shot=$(screenshot from-the-file)
check "no credits notice" window_gone "$credits"
check "the designer is not shown" window_gone '^Vellamora - '
check "the notification icon is there" eval "tray_icon >/dev/null"
read -r x y w h < <(client_geometry "$desk")
check "the desk screen is maximised ($w x $h)" test "$w" -eq 1280 -a "$h" -ge 970
check "the command line's background wins over the file's" \
    test "$(pixel "$shot" $((x + 5)) $((y + 5)))" = 255,255,0
check "without the picture" test "$(pixel "$shot" $((x + 200)) $((y + 150)))" = 255,255,0
# The first composition centres on the designed size: the label's corner at 435, 320.
red=$(colour_count "$shot" $((x + 435)) $((y + 320)) 260 100 255,0,0)
check "the text file's text, centred, in the file's red ($red pixels)" test "$red" -gt 500
check "nothing of it at the designed place" \
    test "$(colour_count "$shot" $((x + 72)) $((y + 128)) 200 60 255,0,0)" -eq 0
check "the wrong colour is said in one line" \
    grep -qx 'vellamora: valore non valido per --text-colour: "bianco" (atteso: #RRGGBB o il nome di un colore), ignorato' "$E2E_WORK/program.log"
check "the missing monitor is said" grep -q '^vellamora: lo schermo "HDMI-9" non c.è' "$E2E_WORK/program.log"
# The icon's left click shows the designer, after its notice.
icon=$(tray_icon) && click_tray_icon "$icon"
check "the icon's notice" confirm_message "$credits"
check "then the designer" eval "wait_window '^Vellamora - ' 10 >/dev/null"
screenshot designer-back >/dev/null
quit

# The command line alone: the picture fitted, the text with its line break at
# the designed place; the logo still shows the credits.
E2E_PROGRAM_ARGS=(--show --fit --proportional --text 'PRIMA\nSECONDA' --font 'DejaVu Sans,30'
                  --text-colour white "$home/verde.png")
start_program "$home"
desk=$(wait_window '^Desk$') || { fail "no desk screen with --show"; finish; }
sleep 1.5
shot=$(screenshot from-the-command-line)
check "no credits notice" window_gone "$credits"
read -r x y w h < <(client_geometry "$desk")
# 300 x 200 fitted proportionally into the client area: as wide as it.
check "the picture fitted" test "$(pixel "$shot" $((x + w - 10)) $((y + 700)))" = 30,160,60
white=$(colour_count "$shot" $((x + 72)) $((y + 128)) 300 100 255,255,255)
check "two lines of white text where designed ($white pixels)" test "$white" -gt 400
check "nothing said on standard error" test ! -s "$E2E_WORK/program.log"
quit

# A path that is not taken is said on standard error: no box waits on a
# screen that may run unattended.
E2E_PROGRAM_ARGS=(--show "$home/avviso.txt")
start_program "$home"
desk=$(wait_window '^Desk$') || { fail "no desk screen with a path not taken"; finish; }
sleep 1.5
check "no message box" window_gone "$credits"
check "the path not taken is said in one line" \
    grep -qx 'vellamora: Impossibile aprire "'"$home"'/avviso.txt": non è né una cartella né un.immagine' "$E2E_WORK/program.log"
quit

# Without --show the start is the usual one, the choices already in the designer.
E2E_PROGRAM_ARGS=(--no-picture --background '#00FFFF' "$home/verde.png")
start_program "$home"
check "without --show the credits come first" confirm_message "$credits"
designer=$(wait_window '^Vellamora - ') || { fail "no designer"; finish; }
check "no desk screen yet" window_gone '^Desk$'
sleep 0.5
click_control "$designer" BitBtn1
desk=$(wait_window '^Desk$') || { fail "no desk screen"; finish; }
sleep 1
check "\"Crea Desk Screen\" composes with the choices" corner_is "$desk" 0,255,255 compose
quit
finish
