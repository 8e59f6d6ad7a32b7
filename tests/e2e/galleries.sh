#!/usr/bin/env bash
# The two galleries on a real screen: a click on an entry of "Testi" shows its
# text on the desk screen, a click on an entry of "Immagini" its picture.
source "$(dirname "$0")/lib.sh"

start_desktop 1280x1024
folder="$E2E_WORK/galleria"
mkdir -p "$folder"
printf 'Ciao\nmondo\n' > "$folder/b.txt"   # LF only: shown as two lines all the same
printf 'altro' > "$folder/A.eti"
convert -size 300x200 xc:'rgb(30,160,60)' "$folder/verde.png"
convert -size 50x50 xc:'rgb(30,30,200)' "$folder/blu.bmp"
start_program "$folder"
confirm_message '^Vellamora- Tinvarel$'
designer=$(wait_window '^Vellamora - ') || { fail "no designer"; finish; }
sleep 0.5

white=255,255,255

screenshot testi-page >/dev/null
click_gallery_entry "$designer" 1   # b.txt, after A.eti
desk=$(wait_window '^Desk$') || { fail "the text entry opened no desk screen"; finish; }
maximised() { read -r _ _ w h < <(client_geometry "$desk"); [ "$w" -eq 1280 ] && [ "$h" -gt 900 ]; }
check "the desk screen is maximised" wait_for 10 maximised
sleep 0.5
shot=$(screenshot text-entry)
read -r x y _ _ < <(client_geometry "$desk")
check "the first line of b.txt is written at 72, 128" \
    test "$(ink_in "$shot" $((x + 72)) $((y + 128)) 60 12 $white)" -gt 20
check "its second line comes under it" \
    test "$(ink_in "$shot" $((x + 72)) $((y + 142)) 60 12 $white)" -gt 20
check "no picture is shown: the path box is empty" \
    test "$(pixel "$shot" $((x + 5)) $((y + 5)))" = "$white"

pick_desk_menu "$desk" Chiudi
check "Chiudi hides the desk screen" wait_for 10 window_gone '^Desk$'

xdotool windowactivate --sync "$designer" 2>/dev/null || true
click_page_tab "$designer" Immagini
sleep 0.5
screenshot immagini-page >/dev/null
click_gallery_entry "$designer" 1   # verde.png, after blu.bmp
desk=$(wait_window '^Desk$') || { fail "the picture entry opened no desk screen"; finish; }
check "the desk screen is maximised again" wait_for 10 maximised
sleep 0.5
shot=$(screenshot picture-entry)
read -r x y _ _ < <(client_geometry "$desk")
check "the picture sits at the top-left corner" test "$(pixel "$shot" $((x + 5)) $((y + 5)))" = "30,160,60"
check "the picture keeps its own size" test "$(pixel "$shot" $((x + 299)) $((y + 199)))" = "30,160,60"
check "the window colour shows beside it" test "$(pixel "$shot" $((x + 305)) $((y + 100)))" = "$white"
check "the text loaded before is written over the picture" \
    test "$(ink_in "$shot" $((x + 72)) $((y + 142)) 60 12 30,160,60)" -gt 20
finish
