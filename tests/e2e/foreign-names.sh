#!/usr/bin/env bash
# A picture whose name is not valid UTF-8 (made on another system: a lone
# byte 0xE8), shown from "Immagini" and as the command line's argument, and
# a metafile so named as the argument (drawn by the helper). Their folder's
# name is not valid UTF-8 either.
source "$(dirname "$0")/lib.sh"

start_desktop 1280x1024
home="$E2E_WORK/installed"
folder="$E2E_WORK/foto "$'\xe8'
picture="$folder/lag"$'\xe8'".png"
mkdir -p "$home" "$folder"
convert -size 300x200 xc:'rgb(30,160,60)' "$E2E_WORK/verde.png"
mv "$E2E_WORK/verde.png" "$picture"
metafile="$folder/rett"$'\xe8'".wmf"   # a blue rectangle on cyan
cp "$(dirname "$0")/../fixtures/rect-240x120.wmf" "$metafile"
cp "$(dirname "$E2E_PROGRAM")/vellamora-metafile" "$home/"
convert -size 300x200 xc:'rgb(200,30,30)' "$home/rosso.png"
settings=$'[ini]\r\ndesktop='"$home/rosso.png"$'\r\n'
quit() { kill "$E2E_PROGRAM_PID"; wait "$E2E_PROGRAM_PID" 2>/dev/null || true; sleep 0.5; }

# From the gallery: the program started in the folder.
start_program "$folder" "$settings"
confirm_message '^Vellamora- Tinvarel$'
designer=$(wait_window '^Vellamora - ') || { fail "no designer"; finish; }
sleep 0.5
xdotool windowactivate --sync "$designer" 2>/dev/null || true
click_page_tab "$designer" Immagini
sleep 0.5
screenshot gallery >/dev/null
click_gallery_entry "$designer" 0
desk=$(wait_window '^Desk$') || { fail "the entry opened no desk screen"; finish; }
sleep 1
check "the picture named by its bytes shows from the gallery" \
    corner_is "$desk" 30,160,60 from-gallery
rm -f "$folder/vellamora" "$folder/vellamora.ini"
quit

# As the argument, from elsewhere: it takes the settings file's place.
E2E_PROGRAM_ARGS=("$picture")
start_program "$home" "$settings"
confirm_message '^Vellamora- Tinvarel$'
designer=$(wait_window '^Vellamora - ') || { fail "no designer with the argument"; finish; }
sleep 0.5
check "the argument is not refused" bash -c "! grep -q Impossibile '$E2E_WORK/program.log'"
screenshot argument-designer >/dev/null
click_control "$designer" BitBtn1   # "Crea Desk Screen"
desk=$(wait_window '^Desk$') || { fail "no desk screen with the argument"; finish; }
sleep 1
check "the picture given by its bytes is the background" corner_is "$desk" 30,160,60 from-argument
quit

# A metafile, as the argument: the helper is given its bytes.
E2E_PROGRAM_ARGS=("$metafile")
start_program "$home" "$settings"
confirm_message '^Vellamora- Tinvarel$'
designer=$(wait_window '^Vellamora - ') || { fail "no designer with the metafile"; finish; }
sleep 0.5
click_control "$designer" BitBtn1   # "Crea Desk Screen"
desk=$(wait_window '^Desk$') || { fail "no desk screen with the metafile"; finish; }
sleep 1
shot=$(screenshot metafile-argument)
read -r x y _ _ < <(client_geometry "$desk")
check "the metafile named by its bytes is drawn: its cyan" \
    test "$(pixel "$shot" $((x + 20)) $((y + 20)))" = 0,255,255
check "and its blue rectangle" test "$(pixel "$shot" $((x + 120)) $((y + 60)))" = 0,0,255
quit
finish
