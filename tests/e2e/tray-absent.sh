#!/usr/bin/env bash
# A desktop without a notification area: the program runs without its icon,
# and "Nascondi nella Tray" minimises the designer instead of hiding it where
# nothing could bring it back.
source "$(dirname "$0")/lib.sh"

start_desktop 1280x1024
# icewm again, without its taskbar and with it the notification area.
mkdir -p "$HOME/.icewm"
printf 'ShowTaskBar=0\n' > "$HOME/.icewm/preferences"
icewm --replace >"$E2E_WORK/icewm-notray.log" 2>&1 &
E2E_PIDS+=($!)
no_tray() { ! xwininfo -root -tree | grep -q '"SystemTray"'; }
wait_for 20 no_tray || { fail "the notification area is still there"; finish; }
sleep 1

folder="$E2E_WORK/desk"
start_program "$folder"
confirm_message '^Vellamora- Tinvarel$' || { fail "no credits notice"; finish; }
designer=$(wait_window '^Vellamora - ') || { fail "no designer after OK"; finish; }
sleep 0.5

wm_state() { xprop -id "$designer" WM_STATE 2>/dev/null | awk '/window state:/{print $3}'; }
iconic() { [ "$(wm_state)" = Iconic ]; }
normal() { [ "$(wm_state)" = Normal ]; }

open_designer_menu "$designer"
screenshot menu >/dev/null
pick_designer_menu "Nascondi nella Tray"
check "Nascondi nella Tray minimises the designer" wait_for 10 iconic
screenshot minimised >/dev/null
check "the program keeps running" program_running

xdotool windowactivate "$designer" 2>/dev/null || xdotool windowmap "$designer"
check "the minimised designer can be brought back" wait_for 10 normal
sleep 0.5
screenshot restored >/dev/null
xdotool windowactivate --sync "$designer" 2>/dev/null || true
xdotool key alt+F4              # the window manager's close
check "closing the designer ends the program" wait_for 10 bash -c "! kill -0 $E2E_PROGRAM_PID"
finish
