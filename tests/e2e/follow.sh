#!/usr/bin/env bash
# --show follows the files it composed: a picture rewritten in place,
# replaced by a rename, removed and created again shows on the desk screen,
# one written in two halves seconds apart never shows half (the last good
# one stays until it is whole), and the text file's new text shows; then,
# with --follow, the galleries show files added, renamed and removed. A
# FUSE folder, where nothing is notified, is follow-fuse.sh.
source "$(dirname "$0")/lib.sh"

start_desktop 1280x1024
home="$E2E_WORK/bacheca"
pictures="$E2E_WORK/pictures"
mkdir -p "$home" "$pictures"

# make_picture NAME R,G,B: 400 x 100 of grain (so that half of the file
# holds only its top rows) with a 50 x 50 block of the colour at its corner.
make_picture() {
    convert -size 400x100 xc:gray +noise Random -fill "rgb($2)" -draw 'rectangle 0,0 49,49' \
        "$pictures/$1.png"
}
red=220,30,30 green=30,160,60 blue=30,30,200 yellow=255,255,0 ground=32,48,64
make_picture red $red
make_picture green $green
make_picture blue $blue
cp "$pictures/red.png" "$home/mare.png"
printf 'UNO' > "$home/avviso.txt"

# corner_shows COLOUR [NAME]: the desk screen shows the colour where its
# picture's block is (screenshot NAME, or a scratch one).
corner_shows() {
    local shot x y
    shot=$(screenshot "${2:-scratch}")
    read -r x y _ _ < <(client_geometry "$desk")
    [ "$(pixel "$shot" $((x + 5)) $((y + 5)))" = "$1" ]
}
# The yellow text's pixels under the picture, where the label is.
text_ink() {
    local shot x y
    shot=$(screenshot "$1")
    read -r x y _ _ < <(client_geometry "$desk")
    echo $((700 * 60 - $(ink_in "$shot" $((x + 72)) $((y + 128)) 700 60 $yellow | cut -d. -f1)))
}
quit() {
    kill "$E2E_PROGRAM_PID"
    wait "$E2E_PROGRAM_PID" 2>/dev/null || true
    sleep 0.5
}

E2E_PROGRAM_ARGS=(--show --text-file avviso.txt --text-colour yellow --background '#203040'
                  --font 'DejaVu Sans,30,bold' "$home/mare.png")
start_program "$home"
desk=$(wait_window '^Desk$') || { fail "no desk screen with --show"; finish; }
check "the picture composed at start" wait_for 10 corner_shows $red start
before=$(text_ink text-before)

cat "$pictures/green.png" > "$home/mare.png"
check "a picture rewritten in place shows" wait_for 10 corner_shows $green rewritten
cp "$pictures/blue.png" "$home/.mare.png.part" && mv "$home/.mare.png.part" "$home/mare.png"
check "a picture replaced by a rename shows" wait_for 10 corner_shows $blue renamed
rm "$home/mare.png"
sleep 3
check "a picture removed leaves what shows" corner_shows $blue removed
cp "$pictures/red.png" "$home/mare.png"
check "the picture created again shows" wait_for 10 corner_shows $red created-again

# In two halves, 4 s apart: each look meanwhile (every 2 s, and the
# notification) finds the first half only, which must never show.
size=$(stat -c %s "$pictures/blue.png")
head -c $((size / 2)) "$pictures/blue.png" > "$home/mare.png"
halves_ok=1
for i in 1 2 3 4 5 6 7 8; do
    sleep 0.5
    corner_shows $red "half-$i" || { halves_ok=0; log "screenshot half-$i shows no red corner"; }
done
check "the first half never shows: the last good picture stays" test $halves_ok -eq 1
tail -c +$((size / 2 + 1)) "$pictures/blue.png" >> "$home/mare.png"
check "the whole picture shows once the rest is written" wait_for 10 corner_shows $blue whole

printf 'UNO DUE TRE QUATTRO CINQUE' > "$home/avviso.txt"
more_text() { [ "$(text_ink scratch)" -gt $((before * 3)) ]; }
check "the text file's new text shows ($before yellow pixels before)" wait_for 10 more_text
text_ink text-after >/dev/null
quit

# The galleries, with --follow and the designer shown: "Immagini" lists a
# picture added, then renamed, and no longer one removed.
E2E_PROGRAM_ARGS=(--follow)
start_program "$home"
confirm_message '^Vellamora- Tinvarel$'
designer=$(wait_window '^Vellamora - ') || { fail "no designer"; finish; }
sleep 0.5
click_page_tab "$designer" Immagini
# compose_entry N COLOUR: a click on entry N shows the colour; the desk
# screen is closed again for the next click.
compose_entry() {
    xdotool windowactivate --sync "$designer" 2>/dev/null || true
    click_gallery_entry "$designer" "$1"
    desk=$(wait_window '^Desk$') || return 1
    wait_for 10 corner_shows "$2" "entry-$1-$3"
    local shown=$?
    pick_desk_menu "$desk" Chiudi
    wait_for 10 window_gone '^Desk$'
    return $shown
}
cp "$pictures/green.png" "$home/a-verde.png"
sleep 3
check "a picture added is listed first" compose_entry 0 $green added
mv "$home/a-verde.png" "$home/z-verde.png"
sleep 3
check "renamed, it is listed after mare.png" compose_entry 1 $green renamed
check "mare.png (blue since the halves) is first again" compose_entry 0 $blue renamed
rm "$home/z-verde.png"
sleep 3
screenshot gallery-removed >/dev/null
check "a picture removed is no longer listed: entry 1 composes nothing" \
    eval '! compose_entry 1 $green removed'
quit

finish
