#!/usr/bin/env bash
# One program per user and display: a second start hands its command line
# to the running program and ends with status 0. A picture goes into
# "Immagine Sfondo", a folder becomes the galleries' folder, no argument
# shows the designer without the credits notice. Two starts at once leave
# one program; the socket of a killed program is taken over.
source "$(dirname "$0")/lib.sh"

start_desktop 1280x1024
home="$E2E_WORK/installed"
photos="$E2E_WORK/Foto estate"
mkdir -p "$photos"
convert -size 300x200 xc:'rgb(30,160,60)' "$photos/verde.png"
printf 'dalla cartella' > "$photos/nota.txt"
start_program "$home" "[ini]
desktop=$home/rosso.png"
convert -size 300x200 xc:'rgb(200,30,30)' "$home/rosso.png"
wait_window '^Vellamora- Tinvarel$' >/dev/null || { fail "no credits notice"; finish; }

designers() { xdotool search --onlyvisible --name '^Vellamora - ' 2>/dev/null | wc -l; }
# second FOLDER ARGUMENTS...: a second start from FOLDER; its status is kept
# in $status, and it must end within 10 s.
second() {
    local folder=$1
    shift
    status=0
    (cd "$folder" && timeout 10 "$home/vellamora" "$@" >"$E2E_WORK/second.log" 2>&1) || status=$?
}
compose_shows() {
    local desk
    xdotool windowactivate --sync "$designer" 2>/dev/null || true
    click_control "$designer" BitBtn1
    desk=$(wait_window '^Desk$') || return 1
    sleep 1
    corner_is "$desk" "$1" "compose-$1"
}
no_notice_for() { ! wait_window '^Vellamora- Tinvarel$' "$1" >/dev/null; }

# Handed over while the running program still shows its credits notice: the
# picture is taken once the designer is there.
second "$photos" verde.png   # relative to the second start's folder
check "a second start with a picture ends with status 0" test "$status" -eq 0
confirm_message '^Vellamora- Tinvarel$'
designer=$(wait_window '^Vellamora - ') || { fail "no designer"; finish; }
sleep 0.5
check "the running program goes on" program_running
check "no second designer" test "$(designers)" -eq 1
check "no notice for a handed picture" no_notice_for 2
check "the handed picture is the background" compose_shows 30,160,60

second / "$photos"
check "a second start with a folder ends with status 0" test "$status" -eq 0
xdotool windowactivate --sync "$designer" 2>/dev/null || true
click_gallery_entry "$designer" 0   # the first entry of "Testi": nota.txt
desk=$(wait_window '^Desk$') || fail "the folder's text composed nothing"
sleep 1
shot=$(screenshot folder-text)
read -r x y _ _ < <(client_geometry "$desk")
# Text over the handed picture, the background since the first hand-over.
check "the galleries list the handed folder" \
    test "$(ink_in "$shot" $((x + 72)) $((y + 128)) 80 12 30,160,60)" -gt 20
xdotool key Escape

xdotool windowminimize --sync "$designer"
check "the designer is minimised" wait_for 5 window_gone '^Vellamora - '
second "$E2E_WORK"
check "a second start without arguments ends with status 0" test "$status" -eq 0
check "it shows the running designer" wait_for 10 window_named '^Vellamora - '
check "without the notice" no_notice_for 2
screenshot designer-shown >/dev/null

second "$E2E_WORK" --help
check "--help answers by itself" grep -q -- '--help' "$E2E_WORK/second.log"
check "--help ends with status 0" test "$status" -eq 0

# Killed without a chance to tidy up: the next start takes the socket over.
kill -KILL "$E2E_PROGRAM_PID"
wait "$E2E_PROGRAM_PID" 2>/dev/null || true
check "the killed program left its socket" test -S "$XDG_RUNTIME_DIR/vellamora/vellamora-$(id -u)-xcb-$DISPLAY"
start_program "$home"
check "the start after a killed program runs and shows the notice" \
    confirm_message '^Vellamora- Tinvarel$'
wait_window '^Vellamora - ' >/dev/null || fail "no designer after the killed program"
second "$E2E_WORK"
check "and takes later starts' lines" test "$status" -eq 0
kill "$E2E_PROGRAM_PID"
wait "$E2E_PROGRAM_PID" 2>/dev/null || true
check "the program ended by SIGTERM removed its socket" \
    test ! -e "$XDG_RUNTIME_DIR/vellamora/vellamora-$(id -u)-xcb-$DISPLAY"

# Two starts at once: exactly one stays.
(cd "$home" && exec ./vellamora >"$E2E_WORK/a.log" 2>&1) &
a=$!
(cd "$home" && exec ./vellamora >"$E2E_WORK/b.log" 2>&1) &
b=$!
E2E_PIDS+=($a $b)
confirm_message '^Vellamora- Tinvarel$' || fail "neither of two starts at once showed the notice"
sleep 3
alive=0
for pid in $a $b; do kill -0 "$pid" 2>/dev/null && alive=$((alive + 1)); done
check "of two starts at once exactly one stays" test "$alive" -eq 1
for pid in $a $b; do
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" && ended=0 || ended=$?
        check "the other ended with status 0" test "$ended" -eq 0
    fi
done
check "one designer" test "$(designers)" -eq 1
finish
