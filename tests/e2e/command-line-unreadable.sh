#!/usr/bin/env bash
# A folder named on the command line that the user cannot read (mode 000):
# the program says so in one error report after the credits notice, then
# starts as without it, its galleries on the folder it was started in.
source "$(dirname "$0")/lib.sh"

start_desktop 1280x1024
home="$E2E_WORK/installed"       # where the program is started from
locked="$E2E_WORK/Chiusa"
mkdir -p "$home" "$locked"
convert -size 300x200 xc:'rgb(200,30,30)' "$home/rosso.png"
printf 'dal lancio' > "$home/lancio.txt"
printf 'nascosta' > "$locked/nascosta.txt"
chmod 000 "$locked"
white=255,255,255
title='^Vellamora- Tinvarel$'

# As start_program, but root starts it without the capabilities that let root
# read any folder whatever its mode, as every other user is.
cp "$E2E_PROGRAM" "$home/vellamora"
printf '[ini]\r\ndesktop=%s\r\n' "$home/rosso.png" > "$home/vellamora.ini"
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(setpriv --bounding-set -dac_override,-dac_read_search
                                 --inh-caps -dac_override,-dac_read_search)
(cd "$home" && exec "${as_user[@]}" ./vellamora "$locked" >"$E2E_WORK/program.log" 2>&1) &
E2E_PROGRAM_PID=$!
E2E_PIDS+=($E2E_PROGRAM_PID)

confirm_message "$title" || { fail "no credits notice"; finish; }
wait_window "$title" 10 >/dev/null || { fail "the folder that cannot be read is not said"; finish; }
# Its text is the unit tests' (StartPlaceFor's refusal); here: it comes.
screenshot unreadable-report >/dev/null
confirm_message "$title"
designer=$(wait_window '^Vellamora - ') || { fail "no designer after the report"; finish; }
sleep 1
check "one report only" window_gone "$title"
shot=$(screenshot unreadable-designer)
read -r dx dy _ _ < <(client_geometry "$designer")
read -r ex ey < <(gallery_entry_place 0)
check "\"Testi\" lists the folder it was started in" \
    test "$(ink_in "$shot" $((dx + ex - 45)) $((dy + ey - 6)) 100 12 $white)" -gt 10
click_gallery_entry "$designer" 0   # lancio.txt, the launch folder's only text
sleep 1
desk=$(wait_window '^Desk$') || { fail "the launch folder's text does not compose"; finish; }
shot=$(screenshot unreadable-desk)
read -r x y _ _ < <(client_geometry "$desk")
check "the settings file's picture with the launch folder's text" \
    test "$(ink_in "$shot" $((x + 72)) $((y + 128)) 80 12 200,30,30)" -gt 20
check "nothing on standard error" test ! -s "$E2E_WORK/program.log"
kill "$E2E_PROGRAM_PID"
wait "$E2E_PROGRAM_PID" 2>/dev/null || true
chmod 700 "$locked"
finish
