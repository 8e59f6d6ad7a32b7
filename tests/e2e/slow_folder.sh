#!/usr/bin/env bash
# A picture in a folder whose reads block for 20 s (a FUSE stand-in for a
# network share that hangs): a click on it in "Immagini" leaves the designer
# answering (another tab, clicked meanwhile, is shown at once), the desk screen shows without the picture once the 3 s budget
# has passed, and "Esci" closes every window at once. The process itself is
# gone only when the blocked read returns: the kernel keeps a process whose
# thread waits in a FUSE read until that read ends.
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
convert -size 300x200 xc:'rgb(200,30,30)' "$source_folder/lento.jpg"
convert -size 300x200 xc:'rgb(30,160,60)' "$source_folder/verde.png"
printf 'nota' > "$source_folder/nota.txt"
"$python" "$(dirname "$0")/slowfs.py" "$source_folder" "$folder" 20 >"$E2E_WORK/slowfs.log" 2>&1 &
E2E_PIDS+=($!)
wait_for 20 mountpoint -q "$folder" || { fail "the slow folder was not mounted"; finish; }
unmount() { fusermount3 -uz "$folder" 2>/dev/null || true; }
trap 'unmount; e2e_cleanup' EXIT

# The program itself lives outside the slow folder and is started in it.
cp "$E2E_PROGRAM" "$E2E_WORK/vellamora"
(cd "$folder" && exec "$E2E_WORK/vellamora" >"$E2E_WORK/program.log" 2>&1) &
E2E_PROGRAM_PID=$!
E2E_PIDS+=($E2E_PROGRAM_PID)
confirm_message '^Vellamora- Tinvarel$'
designer=$(wait_window '^Vellamora - ') || { fail "no designer"; finish; }
sleep 0.5

entry_y() { echo $((41 + 13 * $1)); }
testi_tab=(470 20)
immagini_tab=(565 20)
white=255,255,255

click_at "$designer" "${immagini_tab[@]}"
sleep 0.5
shot=$(screenshot immagini)
read -r x y _ _ < <(client_geometry "$designer")
second_entry() { ink_in "$1" $((x + 460)) $((y + $(entry_y 1) - 4)) 40 8 $white; }
check "Immagini lists two pictures" test "$(second_entry "$shot")" -gt 10
started=$SECONDS
click_at "$designer" 500 "$(entry_y 0)"   # lento.jpg: its read blocks
sleep 0.5
# While the picture's read is blocked, the designer answers a click on its
# other tab and draws it: "Testi" lists nota.txt alone.
click_at "$designer" "${testi_tab[@]}"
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
click_at "$desk" 600 600 3
sleep 0.3
xdotool key Up Return
check "Esci closes the desk screen at once" wait_for 5 window_gone '^Desk$'
check "and the designer" wait_for 5 window_gone '^Vellamora - '
check "the process ends once the blocked read has returned" \
    wait_for 40 bash -c "! kill -0 $E2E_PROGRAM_PID"
finish
