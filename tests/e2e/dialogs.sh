#!/usr/bin/env bash
# The program writes nothing of its own in the home folder: opening and
# cancelling each file dialog (the picture's, the text's to open, the text's
# to save) leaves HOME as it was, while the program runs and after it ends.
source "$(dirname "$0")/lib.sh"

start_desktop 1280x1024
# The window manager keeps its own files in the desktop's home: the program
# gets an empty one of its own.
export HOME="$E2E_WORK/program-home"
mkdir -p "$HOME"
folder="$E2E_WORK/cartella"
mkdir -p "$folder"
printf 'testo' > "$folder/nota.txt"
start_program "$folder"
confirm_message '^Vellamora- Tinvarel$'
designer=$(wait_window '^Vellamora - ') || { fail "no designer"; finish; }
sleep 0.5

home_files() { find "$HOME" -mindepth 1 | sed "s|^$HOME/||"; }
home_empty() { [ -z "$(home_files)" ]; }

# name, the designer's button, the dialog's title
dialogs=(
    "picture BitBtn2 ^Apri$"
    "open-text BitBtn6 ^Apri$"
    "save-text BitBtn3 ^Salva come$"
)
for entry in "${dialogs[@]}"; do
    read -r name button title <<< "$entry"
    click_control "$designer" "$button"
    if ! dialog=$(wait_window "$title"); then
        fail "no $name dialog"
        continue
    fi
    xdotool windowactivate --sync "$dialog" 2>/dev/null || true
    sleep 0.5
    screenshot "$name" >/dev/null
    xdotool key Escape
    check "Escape closes the $name dialog" wait_for 10 window_gone "$title"
    sleep 0.5
    check "HOME holds nothing after the $name dialog" home_empty
done

click_control "$designer" BitBtn1   # "Crea Desk Screen"
desk=$(wait_window '^Desk$') || { fail "no desk screen"; finish; }
sleep 1
pick_desk_menu "$desk" Esci
check "Esci ends the program" wait_for 10 bash -c "! kill -0 $E2E_PROGRAM_PID"
check "HOME holds nothing after the program ended" home_empty
home_empty || log "found in HOME: $(home_files | tr '\n' ' ')"
check "the program's folder holds only what was there" \
    test "$(ls -A "$folder" | tr '\n' ' ')" = "nota.txt vellamora "
finish
