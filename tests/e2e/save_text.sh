#!/usr/bin/env bash
# Saving the designer's text through the real save dialog: the file holds
# exactly the text, ".txt" is added to the name, and "Testi" lists it.
source "$(dirname "$0")/lib.sh"

start_desktop 1280x1024
folder="$E2E_WORK/testi"
mkdir -p "$folder"
printf 'ultimo' > "$folder/zeta.txt"
start_program "$folder"
confirm_message '^Vellamora- Tinvarel$'
designer=$(wait_window '^Vellamora - ') || { fail "no designer"; finish; }
sleep 0.5

# Qt's save dialog, in Italian when Qt's translation is installed.
save_title='^(Salva come|Save As)$'
# Ink in an entry of "Testi", in screen pixels of the shot.
entry_ink() {  # entry_ink SHOT ROW
    local dx dy ex ey
    read -r dx dy _ _ < <(client_geometry "$designer")
    read -r ex ey < <(gallery_entry_place "$2")
    ink_in "$1" $((dx + ex - 48)) $((dy + ey - 5)) 80 11 255,255,255
}

before=$(screenshot before)
check "Testi lists zeta.txt alone" test "$(entry_ink "$before" 1)" -eq 0

type_into "$designer" Memo1 uno

open_save_dialog() {
    click_control "$designer" BitBtn3
    dialog=$(wait_window "$save_title") || return 1
    xdotool windowactivate --sync "$dialog" 2>/dev/null || true
    sleep 0.5
}

# Cancel first: nothing is written.
open_save_dialog || { fail "no save dialog"; finish; }
screenshot dialog >/dev/null
xdotool key Escape
check "Cancel closes the dialog" wait_for 10 window_gone "$save_title"
check "Cancel writes nothing" test "$(ls -A "$folder" | tr '\n' ' ')" = "vellamora zeta.txt "

open_save_dialog || { fail "no save dialog the second time"; finish; }
xdotool type --delay 50 "prova"
xdotool key Return
check "the dialog closes" wait_for 10 window_gone "$save_title"
check "prova.txt is written" wait_for 10 test -f "$folder/prova.txt"
check "it holds the three bytes of uno" test "$(od -An -c "$folder/prova.txt" | tr -s ' ')" = " u n o"
check "no other file is left" test "$(ls -A "$folder" | tr '\n' ' ')" = "prova.txt vellamora zeta.txt "
sleep 0.5
after=$(screenshot after)
check "Testi now lists prova.txt before zeta.txt" test "$(entry_ink "$after" 1)" -gt 20
finish
