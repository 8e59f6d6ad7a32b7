#!/usr/bin/env bash
# Unlucky files on the real program, run under a file-size limit: a huge text
# in "Testi" is passed over at once, a name that is not UTF-8 opens its file,
# and a save that the limit cuts short, or that aims at a fifo through a link,
# is reported while the program, the old file and the folder stay as they were.
source "$(dirname "$0")/lib.sh"

start_desktop 1280x1024
folder="$E2E_WORK/ostili"
mkdir -p "$folder"
truncate -s 200M "$folder/a-enorme.txt"
head -c 8192 /dev/zero | tr '\0' 'x' > "$folder/b.txt"   # over the limit below
printf 'espresso espresso espresso espresso' > "$folder/caff"$'\xe8'".txt"  # Windows-1252
printf 'ultimo' > "$folder/zeta.txt"
mkfifo "$folder/tubo"
ln -s tubo "$folder/nulla.txt"
cp "$E2E_PROGRAM" "$folder/vellamora"
(cd "$folder" && exec prlimit --fsize=4096 ./vellamora >"$E2E_WORK/program.log" 2>&1) &
E2E_PROGRAM_PID=$!
E2E_PIDS+=($E2E_PROGRAM_PID)
confirm_message '^Vellamora- Tinvarel$'
designer=$(wait_window '^Vellamora - ') || { fail "no designer"; finish; }
sleep 0.5

# Entries of "Testi", 13 pixels apart: a-enorme.txt, b.txt, caffè.txt, zeta.txt.
save_title='^(Salva come|Save As)$'
white=255,255,255
listing() { ls -A "$folder" | tr '\n' ' '; }
before=$(listing)

close_desk() {
    pick_desk_menu "$desk" Chiudi
    wait_for 10 window_gone '^Desk$'
    xdotool windowactivate --sync "$designer" 2>/dev/null || true
}

click_gallery_entry "$designer" 0
sleep 1
check "the huge text opens no desk screen" window_gone '^Desk$'
click_gallery_entry "$designer" 2
desk=$(wait_window '^Desk$' 20) || { fail "the designer hung on the huge text"; finish; }
sleep 1
shot=$(screenshot foreign-name)
read -r x y _ _ < <(client_geometry "$desk")
# Its line runs far wider than the "ultimo" of the entry after it.
check "the name that is not UTF-8 opened its text" \
    test "$(ink_in "$shot" $((x + 222)) $((y + 128)) 60 12 $white)" -gt 20
close_desk

click_gallery_entry "$designer" 1   # b.txt into the text box
desk=$(wait_window '^Desk$' 20) || { fail "b.txt opened no desk screen"; finish; }
close_desk

# save_as NAME: types NAME into the save dialog; the error report must follow.
save_as() {
    click_control "$designer" BitBtn3
    local dialog
    dialog=$(wait_window "$save_title") || return 1
    xdotool windowactivate --sync "$dialog" 2>/dev/null || true
    sleep 0.5
    xdotool type --delay 50 "$1"
    xdotool key Return
    wait_for 10 window_gone "$save_title" || return 1
    wait_window '^Vellamora- Tinvarel$' 10 >/dev/null
}

check "a save past the file-size limit is reported" save_as zeta
screenshot size-limit >/dev/null
confirm_message '^Vellamora- Tinvarel$'
check "the program goes on" program_running
check "the old file is whole" test "$(cat "$folder/zeta.txt")" = "ultimo"
check "no file is left behind" test "$(listing)" = "$before"

sleep 0.5
check "a save through a link to a fifo is reported" save_as nulla
confirm_message '^Vellamora- Tinvarel$'
check "the link is still a link" test -L "$folder/nulla.txt"
check "the fifo is still a fifo" test -p "$folder/tubo"
check "nothing else changed" test "$(listing)" = "$before"
check "the program is still running" program_running
finish
