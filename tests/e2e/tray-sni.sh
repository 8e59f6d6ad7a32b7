#!/usr/bin/env bash
# The notification icon under a StatusNotifierItem host on D-Bus (as Plasma,
# GNOME's AppIndicator extension and most panels are), with icewm's own
# notification area off: the host shows the icon, its tooltip, and on a right
# click the designer's menu, whose items do what they do in the designer; a
# left click brings the designer back after "Lancio il programma..."; "Esci"
# leaves no icon behind.
if [ -z "${E2E_SESSION_BUS:-}" ]; then
    E2E_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"

E2E_ICEWM_TRAY=off start_desktop 1280x1024
watcher=org.kde.StatusNotifierWatcher
watcher_property() {
    dbus-send --session --print-reply --dest=$watcher /StatusNotifierWatcher \
        org.freedesktop.DBus.Properties.Get string:$watcher "string:$1" 2>/dev/null
}
status-notifier-watcher >"$E2E_WORK/watcher.log" 2>&1 &
E2E_PIDS+=($!)
gtk-sni-tray-standalone >"$E2E_WORK/host.log" 2>&1 &
E2E_PIDS+=($!)
host_registered() { watcher_property IsStatusNotifierHostRegistered | grep -q 'boolean true'; }
wait_for 20 host_registered || { fail "no StatusNotifierItem host"; finish; }

folder="$E2E_WORK/desk"
start_program "$folder"
confirm_message '^Vellamora- Tinvarel$'
wait_window '^Vellamora - ' >/dev/null || { fail "no designer"; finish; }

# The program's item, as the watcher lists it ("bus-name/path" or a bus name).
item() { watcher_property RegisteredStatusNotifierItems | grep -o 'string "[^"]*"' | head -n1 | cut -d'"' -f2; }
item_listed() { [ -n "$(item)" ]; }
item_gone() { ! item_listed; }
check "the program registers its icon with the host" wait_for 10 item_listed
service=$(item); service=${service%%/*}
item_property() {
    dbus-send --session --print-reply --dest="$service" /StatusNotifierItem \
        org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierItem "string:$1"
}
tooltip_is_title() { item_property ToolTip | grep -q '"Vellamora- Tinvarel"'; }
check "the tooltip is the application's title" tooltip_is_title
menu_path=$(item_property Menu | grep -o 'object path "[^"]*"' | cut -d'"' -f2 || true)
labels=$(dbus-send --session --print-reply --dest="$service" "${menu_path:-/NO_DBUSMENU}" \
    com.canonical.dbusmenu.GetLayout int32:0 int32:-1 array:string: 2>/dev/null |
    grep -A1 '"label"' | grep -o 'string "[^"]*"' | grep -v '"label"' | cut -d'"' -f2 | paste -sd'|' || true)
log "exported menu: $labels"
check "the icon exports the designer's menu" test "$labels" = "Mostra Designer|Nascondi nella Tray|Edita Immagine"

# The host's bar runs along the top of the screen; the icon is its first.
icon_x=12 icon_y=12
shot=$(screenshot icon)
check "the host shows the icon" test "$(ink_in "$shot" 0 0 28 28 0,0,0)" -gt 50
designer_shown() { [ -n "$(window_named '^Vellamora - ')" ]; }
designer_hidden() { ! designer_shown; }

xdotool mousemove $icon_x $icon_y sleep 0.2 click 3
sleep 1
shot=$(screenshot menu)
check "a right click shows the menu under the icon" test "$(ink_in "$shot" 0 30 150 80 0,0,0)" -gt 2000
pick_designer_menu "Nascondi nella Tray"
check "its \"Nascondi nella Tray\" hides the designer" wait_for 10 designer_hidden
check "the program keeps running" program_running

xdotool mousemove $icon_x $icon_y sleep 0.2 click 3
sleep 1
pick_designer_menu "Mostra Designer"
check "its \"Mostra Designer\" shows the designer" wait_for 10 designer_shown

xdotool mousemove $icon_x $icon_y sleep 0.2 click 3
sleep 1
pick_designer_menu "Nascondi nella Tray"
wait_for 10 designer_hidden || fail "the designer did not hide again"
xdotool mousemove $icon_x $icon_y sleep 0.2 click 1
message_shown() { [ -n "$(window_named '^Vellamora- Tinvarel$')" ]; }
check "a left click shows \"Lancio il programma...\"" wait_for 10 message_shown
screenshot lancio >/dev/null
confirm_message '^Vellamora- Tinvarel$'
check "then the designer" wait_for 10 designer_shown

designer=$(window_named '^Vellamora - ')
click_control "$designer" BitBtn1   # "Crea Desk Screen"
desk=$(wait_window '^Desk$') || { fail "no desk screen"; finish; }
sleep 1
pick_desk_menu "$desk" Esci
check "Esci ends the program" wait_for 10 bash -c "! kill -0 $E2E_PROGRAM_PID"
check "and its icon is gone from the host" wait_for 10 item_gone
finish
