#!/usr/bin/env bash
# The program as a desktop starts it once installed: `gtk-launch` runs the
# installed menu entry, with no file and with a picture to open, and the
# installed program draws a metafile through its helper in the private
# helpers' folder (libexec/vellamora).
source "$(dirname "$0")/lib.sh"

build=$(dirname "$E2E_PROGRAM")
root="$E2E_WORK/root"
cmake --install "$build" --prefix "$root/usr" >"$E2E_WORK/install.log" 2>&1 ||
    { fail "cmake --install failed"; cat "$E2E_WORK/install.log"; finish; }
entry=$(basename "$(ls "$root"/usr/share/applications/*.desktop)" .desktop)
start_desktop 1280x1024
export PATH="$root/usr/bin:$PATH"
export XDG_DATA_DIRS="$root/usr/share:/usr/share"
pictures="$E2E_WORK/Immagini"
mkdir -p "$pictures"
cp "$(dirname "$0")/../fixtures/rect-240x120.wmf" "$pictures/rettangolo.wmf"

# The processes of the installed program (other tests may run theirs).
installed_pids() {
    local pid
    for pid in $(pgrep -x vellamora); do
        [ "$(readlink "/proc/$pid/exe")" = "$root/usr/bin/vellamora" ] && echo "$pid"
    done
    return 0
}
none_running() { [ -z "$(installed_pids)" ]; }
quit() { kill $(installed_pids) 2>/dev/null || true; wait_for 10 none_running; }

gtk-launch "$entry" >"$E2E_WORK/launch.log" 2>&1 || fail "gtk-launch $entry failed"
check "the menu entry starts the program: its credits notice" wait_window '^Vellamora- Tinvarel$' 20
check "it is the installed program" test -n "$(installed_pids)"
confirm_message '^Vellamora- Tinvarel$'
check "then the designer" wait_window '^Vellamora - ' 20
quit

gtk-launch "$entry" "$pictures/rettangolo.wmf" >>"$E2E_WORK/launch.log" 2>&1 || fail "gtk-launch with a file failed"
confirm_message '^Vellamora- Tinvarel$'
designer=$(wait_window '^Vellamora - ' 20) || { fail "no designer with a file"; finish; }
sleep 0.5
click_control "$designer" BitBtn1   # "Crea Desk Screen"
desk=$(wait_window '^Desk$' 10) || { fail "no desk screen"; finish; }
sleep 1
shot=$(screenshot metafile)
read -r x y _ _ < <(client_geometry "$desk")
# The fixture: a blue rectangle on cyan, 240 x 120.
check "the opened metafile is drawn by the installed helper" \
    test "$(pixel "$shot" $((x + 120)) $((y + 60)))" = "0,0,255"
check "at its own size" test "$(pixel "$shot" $((x + 20)) $((y + 20)))" = "0,255,255"
quit
finish
