#!/usr/bin/env bash
# Enter on a real desktop: on a focused button it presses the button, as
# Space does ("Crea Desk Screen" by Return and by the keypad's Enter, the
# glyph-only save button reached with Tab); in the text box Enter, Ctrl+Enter,
# Shift+Enter and the keypad's Enter each start a new line of the saved text.
source "$(dirname "$0")/lib.sh"

start_desktop 1280x1024
folder="$E2E_WORK/desk"
start_program "$folder"
confirm_message '^Vellamora- Tinvarel$'
designer=$(wait_window '^Vellamora - ') || { fail "no designer"; finish; }
sleep 0.5

activate() { xdotool windowactivate --sync "$1" 2>/dev/null || true; sleep 0.3; }
# The focus on "Crea Desk Screen", which comes before the text box in the Tab order.
focus_crea() {
    activate "$designer"
    click_control "$designer" Memo1
    sleep 0.2
    xdotool key shift+Tab
    sleep 0.2
}

for key in Return KP_Enter; do
    focus_crea
    xdotool key "$key"
    desk=$(wait_window '^Desk$' 10) || { fail "$key on Crea Desk Screen composed nothing"; continue; }
    log "ok: $key on Crea Desk Screen shows the desk screen"
    screenshot "desk-$key" >/dev/null
    activate "$desk"
    xdotool key Escape
    wait_for 10 window_gone '^Desk$' || fail "Escape did not close the desk screen"
done

# Four lines, each started by another Enter.
activate "$designer"
click_control "$designer" Memo1
xdotool key ctrl+a
xdotool type --delay 50 "a"
xdotool key ctrl+Return
xdotool type --delay 50 "b"
xdotool key shift+Return
xdotool type --delay 50 "c"
xdotool key KP_Enter
xdotool type --delay 50 "d"
screenshot text >/dev/null

# From the text box, Tab goes through the path box, "...", the two colour
# buttons and the four check boxes to the save button: Enter there opens the
# save dialog.
for _ in 1 2 3 4 5 6 7 8 9; do xdotool key Tab; sleep 0.1; done
xdotool key Return
save_title='^(Salva come|Save As)$'
dialog=$(wait_window "$save_title" 10) || { fail "Enter on the save button opened nothing"; finish; }
log "ok: Enter on the focused save button opens the save dialog"
activate "$dialog"
sleep 0.3
xdotool type --delay 50 "righe"
xdotool key Return
check "the dialog closes" wait_for 10 window_gone "$save_title"
check "righe.txt is written" wait_for 10 test -f "$folder/righe.txt"
check "it holds four lines joined by CR LF" \
    test "$(od -An -c "$folder/righe.txt" | tr -s ' ')" = " a \r \n b \r \n c \r \n d"
check "the program keeps running" program_running
finish
