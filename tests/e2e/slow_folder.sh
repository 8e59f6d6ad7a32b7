#!/usr/bin/env bash
# Pictures in a folder whose reads block for 20 s (a FUSE stand-in for a
# network share that hangs): a click on one in "Immagini", and an icon and a
# metafile typed into the picture path, each leave the designer answering
# (another tab, clicked meanwhile, is shown at once); the desk screen shows
# without the picture once the 3 s budget has passed, and "Esci" closes
# every window at once. The process itself is gone only when the blocked
# reads return: the kernel keeps a process whose thread waits in a FUSE read
# until that read ends.
source "$(dirname "$0")/lib.sh"

# Debian's python3-fusepy, for the system's python.
python=/usr/bin/python3
if [ ! -e /dev/fuse ] || ! "$python" -c 'import fusepy' 2>/dev/null ||
    ! command -v fusermount3 >/dev/null; then
    log "no FUSE here (/dev/fuse, python3-fusepy, fuse3): skipped"
    exit 0
fi

start_desktop 1280x1024
source_folder="$E2E_WORK/sorgente"
folder="$E2E_WORK/condivisa"
mkdir -p "$source_folder" "$folder"
fixtures=$(cd "$(dirname "$0")/../fixtures" && pwd)
convert -size 300x200 xc:'rgb(200,30,30)' "$source_folder/lento.jpg"
cp "$fixtures/icon-16-and-64.ico" "$source_folder/lento.ico"
cp "$fixtures/rect-240x120.wmf" "$source_folder/lento.wmf"
convert -size 300x200 xc:'rgb(30,160,60)' "$source_folder/verde.png"
printf 'nota' > "$source_folder/nota.txt"
"$python" "$(dirname "$0")/slowfs.py" "$source_folder" "$folder" 20 >"$E2E_WORK/slowfs.log" 2>&1 &
E2E_PIDS+=($!)
wait_for 20 mountpoint -q "$folder" || { fail "the slow folder was not mounted"; finish; }
unmount() { fusermount3 -uz "$folder" 2>/dev/null || true; }
trap 'unmount; e2e_cleanup' EXIT

# The program itself, and its metafile helper beside it, live outside the
# slow folder; it is started in it.
cp "$E2E_PROGRAM" "$E2E_WORK/vellamora"
cp "$(dirname "$E2E_PROGRAM")/vellamora-metafile" "$E2E_WORK/"
(cd "$folder" && exec "$E2E_WORK/vellamora" >"$E2E_WORK/program.log" 2>&1) &
E2E_PROGRAM_PID=$!
E2E_PIDS+=($E2E_PROGRAM_PID)
confirm_message '^Vellamora- Tinvarel$'
designer=$(wait_window '^Vellamora - ') || { fail "no designer"; finish; }
sleep 0.5

white=255,255,255

click_page_tab "$designer" Immagini
sleep 0.5
shot=$(screenshot immagini)
read -r x y _ _ < <(client_geometry "$designer")
read -r ex ey < <(gallery_entry_place 1)
second_entry() { ink_in "$1" $((x + ex - 40)) $((y + ey - 4)) 40 8 $white; }
check "Immagini lists two pictures" test "$(second_entry "$shot")" -gt 10
started=$SECONDS
click_gallery_entry "$designer" 0   # lento.jpg: its read blocks
sleep 0.5
# While the picture's read is blocked, the designer answers a click on its
# other tab and draws it: "Testi" lists nota.txt alone.
click_page_tab "$designer" Testi
sleep 0.7
shot=$(screenshot testi-while-blocked)
check "the tab clicked while the picture blocks is shown at once" \
    test "$(second_entry "$shot")" -lt 5
desk=$(wait_window '^Desk$' 10) || { fail "no desk screen after the budget"; finish; }
elapsed=$((SECONDS - started))
check "the desk screen shows once the budget has passed ($elapsed s), not after the read" \
    test "$elapsed" -lt 10
sleep 0.5
shot=$(screenshot desk-without-picture)
read -r x y _ _ < <(client_geometry "$desk")
check "the desk screen shows no picture" \
    test "$(ink_in "$shot" $((x + 10)) $((y + 10)) 200 100 200,30,30)" -gt 15000
pick_desk_menu "$desk" Chiudi
wait_for 5 window_gone '^Desk$' || fail "Chiudi left the desk screen"

# blocked NAME TAB OP N "X,Y R,G,B"...: NAME typed into the picture path and
# composed; TAB, clicked while its read blocks, must show at once (the ink
# of its second entry OP N, as test(1) compares); the desk screen then shows
# without the picture, whose colours at X,Y are given.
blocked() {
    local name=$1 tab=$2 op=$3 n=$4
    shift 4
    type_into "$designer" Edit1 "$folder/$name"
    started=$SECONDS
    click_control "$designer" BitBtn1   # "Crea Desk Screen"
    sleep 0.5
    click_page_tab "$designer" "$tab"
    sleep 0.7
    shot=$(screenshot "tab-while-$name-blocks")
    read -r x y _ _ < <(client_geometry "$designer")
    check "$name: the tab clicked while it blocks is shown at once" \
        test "$(second_entry "$shot")" "$op" "$n"
    desk=$(wait_window '^Desk$' 10) || { fail "$name: no desk screen after the budget"; return; }
    elapsed=$((SECONDS - started))
    check "$name: the desk screen shows once the budget has passed ($elapsed s)" \
        test "$elapsed" -lt 10
    sleep 0.5
    shot=$(screenshot "desk-without-${name//./-}")
    read -r x y _ _ < <(client_geometry "$desk")
    local place colour
    for place in "$@"; do
        colour=${place#* }
        place=${place% *}
        check "$name: the desk screen does not show its $colour at $place" \
            test "$(pixel "$shot" $((x + ${place%,*})) $((y + ${place#*,})))" != "$colour"
    done
    pick_desk_menu "$desk" Chiudi
    wait_for 5 window_gone '^Desk$' || fail "$name: Chiudi left the desk screen"
}
# The icon's largest entry is 64 x 64 quadrants; the metafile a blue
# rectangle on cyan.
blocked lento.ico Immagini -gt 10 "16,16 255,0,0" "48,16 0,255,0" "16,48 0,0,255"
blocked lento.wmf Testi -lt 5 "20,20 0,255,255" "120,60 0,0,255"

# The metafile's read is still blocked: composing it again fails at once,
# without a new budget.
started=$SECONDS
click_control "$designer" BitBtn1
desk=$(wait_window '^Desk$' 10) || { fail "no desk screen for the metafile still blocked"; finish; }
elapsed=$((SECONDS - started))
check "the metafile still blocked fails at once ($elapsed s)" test "$elapsed" -lt 3
pick_desk_menu "$desk" Esci
check "Esci closes the desk screen at once" wait_for 5 window_gone '^Desk$'
check "and the designer" wait_for 5 window_gone '^Vellamora - '
check "the process ends once the blocked reads have returned" \
    wait_for 60 bash -c "! kill -0 $E2E_PROGRAM_PID"
finish
