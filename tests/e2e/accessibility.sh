#!/usr/bin/env bash
# What a screen reader reads, on the real accessibility bus (at-spi2 under a
# private D-Bus session, switched on as a screen reader switches it on): the
# path box, the text box and the two galleries are named after what they hold,
# and the report of a failed save reads Italian, with the file's name and the
# reason.
if [ -z "${E2E_SESSION_BUS:-}" ]; then
    E2E_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"

start_desktop 1280x1024
# Asking for the bus starts it; a screen reader then says it is listening.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
    variant:boolean:true >/dev/null || { fail "no accessibility bus"; finish; }

folder="$E2E_WORK/desk"
start_program "$folder"
confirm_message '^Vellamora- Tinvarel$'
designer=$(wait_window '^Vellamora - ') || { fail "no designer"; finish; }
sleep 0.5

# The program's accessible objects, one "ROLE<tab>NAME" line each, as the
# bus gives them to a screen reader (Debian's python3 has the bindings).
accessible_tree() {
    /usr/bin/python3 - <<'EOF'
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi

def walk(node):
    print(f"{node.get_role_name()}\t{node.get_name()}")
    for i in range(node.get_child_count()):
        walk(node.get_child_at_index(i))

desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app.get_name() == "vellamora":
        walk(app)
EOF
}
tree_has() { accessible_tree > "$E2E_WORK/tree.txt" && grep -Fqx -- "$1" "$E2E_WORK/tree.txt"; }

wait_for 20 tree_has $'push button\tCrea Desk Screen' ||
    { fail "the designer is not on the accessibility bus"; cat "$E2E_WORK/tree.txt"; finish; }
cp "$E2E_WORK/tree.txt" "$E2E_OUT/$E2E_NAME-designer.txt"
tab=$'\t'
for named in "text${tab}Immagine Sfondo" "text${tab}Testo" "list${tab}Testi" "list${tab}Immagini"; do
    check "the bus names ${named/$tab/ }" grep -Fqx -- "$named" "$E2E_WORK/tree.txt"
done

# A save into a folder that does not exist.
xdotool windowactivate --sync "$designer" 2>/dev/null || true
click_control "$designer" BitBtn3   # "Salva File eti"
dialog=$(wait_window '^(Salva come|Save As)$') || { fail "no save dialog"; finish; }
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
sleep 0.5
xdotool type --delay 30 "$folder/mancante/prova"
xdotool key Return
box=$(wait_window '^Vellamora- Tinvarel$') || { fail "no error report"; finish; }
report="label${tab}Impossibile salvare il file \"$folder/mancante/prova.txt\": la cartella non esiste."
check "the error report reads Italian" wait_for 10 tree_has "$report"
cp "$E2E_WORK/tree.txt" "$E2E_OUT/$E2E_NAME-report.txt"
screenshot report >/dev/null
confirm_message '^Vellamora- Tinvarel$'
check "OK closes the error report" wait_for 10 window_gone '^Vellamora- Tinvarel$'
check "the program goes on" program_running
finish
