#!/usr/bin/env bash
# Hostile pictures composed on a real screen with the designer's initial
# choices (neither "Adatta" nor "Proporzionale"): a metafile whose frame
# claims 65535 x 65535 shows without ending the program, and a BMP cut in
# half, composed after another picture of its size, shows a plain fill
# where its rows are missing, never the earlier picture.
source "$(dirname "$0")/lib.sh"

helper="$(dirname "$E2E_PROGRAM")/vellamora-metafile"

# A placeable WMF of 102 bytes: its frame runs from -32768 to 32767 at 96
# units an inch, and it fills the frame with blue.
giant_wmf() {
    printf '\xd7\xcd\xc6\x9a\x00\x00\x00\x80\x00\x80\xff\x7f\xff\x7f\x60\x00\x00\x00\x00\x00\x71\x57'
    printf '\x01\x00\x09\x00\x00\x03\x28\x00\x00\x00\x01\x00\x07\x00\x00\x00\x00\x00'
    printf '\x05\x00\x00\x00\x0b\x02\x00\x80\x00\x80'                  # window origin
    printf '\x05\x00\x00\x00\x0c\x02\xff\x7f\xff\x7f'                  # window extent
    printf '\x07\x00\x00\x00\xfc\x02\x00\x00\x00\x00\xff\x00\x00\x00'  # a blue brush
    printf '\x04\x00\x00\x00\x2d\x01\x00\x00'                          # selected
    printf '\x07\x00\x00\x00\x1b\x04\xff\x7f\xff\x7f\x00\x80\x00\x80'  # the whole frame
    printf '\x03\x00\x00\x00\x00\x00'                                  # the end
}

maximised() { read -r _ _ w h < <(client_geometry "$desk"); [ "$w" -eq 1280 ] && [ "$h" -gt 900 ]; }

# compose: clicks "Crea Desk Screen" and waits for the maximised desk screen.
compose() {
    click_control "$designer" BitBtn1
    desk=$(wait_window '^Desk$') || return 1
    wait_for 10 maximised || return 1
    sleep 0.5
}

quit() { esci_from "$desk"; }

start_desktop 1280x1024

folder="$E2E_WORK/wmf"
mkdir -p "$folder"
giant_wmf > "$folder/giant.wmf"
cp "$helper" "$folder/"
check "the metafile is about 100 bytes" test "$(stat -c %s "$folder/giant.wmf")" -eq 102
start_program "$folder" $'[ini]\r\ndesktop='"$folder/giant.wmf"$'\r\n'
confirm_message '^Vellamora- Tinvarel$' || fail "no credits notice"
designer=$(wait_window '^Vellamora - ') || { fail "no designer"; finish; }
sleep 0.3
if compose; then
    sleep 1
    shot=$(screenshot giant-wmf)
    read -r x y _ _ < <(client_geometry "$desk")
    check "the program still runs after composing the giant metafile" program_running
    check "the desk screen shows the top-left part of it, blue" \
        test "$(pixel "$shot" $((x + 600)) $((y + 400)))" = "0,0,255"
    quit
else
    fail "no maximised desk screen for the giant metafile"
    check "the program still runs after composing the giant metafile" program_running
fi

folder="$E2E_WORK/bmp"
mkdir -p "$folder"
# Earlier pictures of the truncated one's size, red: their memory is freed
# and taken again as the next ones load.
for name in a c d; do convert -size 2000x2000 xc:'rgb(220,20,20)' -type TrueColor "bmp3:$folder/$name.bmp"; done
# Rows are stored bottom up: three quarters kept, the top 500 rows missing.
convert -size 2000x2000 xc:'rgb(20,20,220)' -type TrueColor "bmp3:$E2E_WORK/full.bmp"
head -c $((54 + 6000 * 1500)) "$E2E_WORK/full.bmp" > "$folder/b.bmp"
start_program "$folder" $'[ini]\r\ndesktop='"$folder/a.bmp"$'\r\n'
confirm_message '^Vellamora- Tinvarel$' || fail "no credits notice"
designer=$(wait_window '^Vellamora - ') || { fail "no designer"; finish; }
sleep 0.3
compose || { fail "no desk screen for the first picture"; finish; }
shot=$(screenshot first-picture)
read -r x y _ _ < <(client_geometry "$desk")
check "the first picture shows" test "$(pixel "$shot" $((x + 100)) $((y + 100)))" = "220,20,20"

# close_desk: "Chiudi" in the desk screen's menu, then back to "Immagini".
close_desk() {
    pick_desk_menu "$desk" Chiudi
    wait_for 10 window_gone '^Desk$' || fail "the desk screen did not close"
    xdotool windowactivate --sync "$designer" 2>/dev/null || true
    click_page_tab "$designer" Immagini
    sleep 0.5
}
# The gallery's entries, 13 pixels apart: a.bmp, b.bmp, c.bmp, d.bmp.
entry() { click_gallery_entry "$designer" "$1"; }
for n in 2 3; do
    close_desk
    entry $n
    desk=$(wait_window '^Desk$') || { fail "no desk screen for entry $n"; finish; }
    wait_for 10 maximised || fail "the desk screen is not maximised"
    sleep 0.3
done
close_desk
entry 1
desk=$(wait_window '^Desk$') || { fail "no desk screen for the truncated BMP"; finish; }
wait_for 10 maximised || fail "the desk screen is not maximised"
sleep 0.5
shot=$(screenshot truncated-bmp)
read -r x y _ _ < <(client_geometry "$desk")
check "the rows the BMP holds show" test "$(pixel "$shot" $((x + 100)) $((y + 700)))" = "20,20,220"
for point in "5 5" "100 100" "1000 300" "1270 490"; do
    read -r px py <<<"$point"
    got=$(pixel "$shot" $((x + px)) $((y + py)))
    check "no pixel of the earlier picture where rows are missing ($px,$py: $got)" \
        test "$got" != "220,20,20"
done
check "the missing rows are one plain fill" \
    test "$(pixel "$shot" $((x + 5)) $((y + 5)))" = "$(pixel "$shot" $((x + 1270)) $((y + 490)))"
quit
finish
