# The end-to-end harness: a real X server (Xvfb) with a window manager
# (icewm, which also has a notification area), the built program started in a
# scratch folder of its own, xdotool for the mouse and keys, ImageMagick for
# screenshots and pixels. A scenario sources this file, calls start_desktop
# and start_program, then checks what a person would see.
#
# Usage of a scenario: SCENARIO.sh PATH-TO-vellamora OUTPUT-FOLDER

set -euo pipefail

E2E_PROGRAM=$(realpath "$1")
E2E_OUT=$(mkdir -p "$2" && realpath "$2")
E2E_NAME=$(basename "$0" .sh)
E2E_WORK=$(mktemp -d)
E2E_FAILURES=0
E2E_PIDS=()

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$E2E_WORK"
}
trap e2e_cleanup EXIT

log() { echo "[$E2E_NAME] $*"; }
fail() {
    log "FAIL: $*"
    E2E_FAILURES=$((E2E_FAILURES + 1))
}
check() {  # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then log "ok: $what"; else fail "$what"; fi
}
finish() {
    if [ "$E2E_FAILURES" -eq 0 ]; then log "passed"; exit 0; fi
    log "$E2E_FAILURES check(s) failed; screenshots in $E2E_OUT"
    exit 1
}

# Waits until COMMAND succeeds, up to SECONDS.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

start_desktop() {  # start_desktop [WIDTHxHEIGHT]
    local size=${1:-1280x1024}
    export XDG_RUNTIME_DIR="$E2E_WORK/runtime"
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
    # -displayfd picks a free display: other jobs may hold fixed numbers.
    exec 5> "$E2E_WORK/display"
    Xvfb -displayfd 5 -screen 0 "${size}x24" -nolisten tcp -noreset >"$E2E_WORK/xvfb.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_for 20 test -s "$E2E_WORK/display" || { log "Xvfb did not start"; exit 1; }
    exec 5>&-
    export DISPLAY=":$(head -n1 "$E2E_WORK/display")"
    export HOME="$E2E_WORK/home"
    mkdir -p "$HOME"
    # E2E_ICEWM_TRAY=off: icewm without its own (XEmbed) notification area.
    if [ "${E2E_ICEWM_TRAY:-on}" = off ]; then
        mkdir -p "$HOME/.icewm"
        echo "TaskBarEnableSystemTray=0" > "$HOME/.icewm/preferences"
    fi
    icewm >"$E2E_WORK/icewm.log" 2>&1 &
    E2E_PIDS+=($!)
    wait_for 20 xprop -root _NET_SUPPORTING_WM_CHECK || { log "icewm did not start"; exit 1; }
    sleep 0.5
}

# start_program FOLDER [SETTINGS-TEXT]: copies the program into FOLDER, with
# its settings file beside it, and starts it there as the working folder,
# with the arguments in E2E_PROGRAM_ARGS.
E2E_PROGRAM_ARGS=()
start_program() {
    local folder=$1
    mkdir -p "$folder"
    cp "$E2E_PROGRAM" "$folder/vellamora"
    [ $# -lt 2 ] || printf '%s' "$2" > "$folder/vellamora.ini"
    (cd "$folder" && exec ./vellamora "${E2E_PROGRAM_ARGS[@]}" >"$E2E_WORK/program.log" 2>&1) &
    E2E_PROGRAM_PID=$!
    E2E_PIDS+=($E2E_PROGRAM_PID)
}

# The notification icon under icewm: the program's visible window of the
# notification area's size.
tray_icon() {
    local w width height
    for w in $(xdotool search --classname '^vellamora$' 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = vellamora ] || continue
        xwininfo -id "$w" 2>/dev/null | grep -q IsViewable || continue
        read -r _ _ width height < <(client_geometry "$w")
        [ "$width" -le 64 ] && [ "$height" -le 64 ] && { echo "$w"; return 0; }
    done
    return 1
}

# A click in the middle of the notification icon: click_tray_icon ICON [BUTTON]
click_tray_icon() {
    local width height
    read -r _ _ width height < <(client_geometry "$1")
    click_at "$1" $((width / 2)) $((height / 2)) "${2:-1}"
}

# "Esci" in the desk screen's menu; the program must end.
esci_from() {  # esci_from DESK-WINDOW
    pick_desk_menu "$1" Esci
    wait_for 10 bash -c "! kill -0 $E2E_PROGRAM_PID" || fail "the program did not end"
}

program_running() { kill -0 "$E2E_PROGRAM_PID" 2>/dev/null; }

# The id of the visible window whose title matches the pattern.
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
wait_window() {  # wait_window PATTERN [SECONDS] → prints the id
    local id=""
    local deadline=$((SECONDS + ${2:-20}))
    while [ -z "$id" ]; do
        id=$(window_named "$1")
        [ -n "$id" ] && break
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
    echo "$id"
}
window_gone() { [ -z "$(window_named "$1")" ]; }

# Confirms a message box (the credits notice, a message) with Return.
confirm_message() {  # confirm_message TITLE-PATTERN
    local box
    box=$(wait_window "$1") || return 1
    xdotool windowactivate --sync "$box" 2>/dev/null || true
    sleep 0.2
    xdotool key Return
}

click_at() {  # click_at WINDOW X Y [BUTTON]: X, Y in the window's client area
    xdotool mousemove --window "$1" "$2" "$3" sleep 0.1 click "${4:-1}"
}

# The designer's controls, by their names in its form, src/Unit1.ui: the
# designer keeps the form's fixed layout, so the geometry written there is
# where each control is in the designer's client area. No scenario writes a
# control's coordinates of its own.
E2E_FORM="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/src/Unit1.ui"

# control_geometry NAME → "X Y WIDTH HEIGHT" of a control placed on the form.
control_geometry() {
    awk -v name="$1" '
        /<widget / { mine = index($0, "name=\"" name "\"") > 0; next }
        mine && /<property name="geometry">/ { rect = 1; next }
        rect && /<\/rect>/ { print x, y, w, h; found = 1; exit }
        rect { v = $0; gsub(/[^0-9]/, "", v) }
        rect && /<x>/ { x = v }
        rect && /<y>/ { y = v }
        rect && /<width>/ { w = v }
        rect && /<height>/ { h = v }
        END { exit !found }' "$E2E_FORM" || { log "no control $1 in $E2E_FORM"; return 1; }
}
# control_middle NAME → "X Y", the middle of the control: where a click or a
# drop on it lands.
control_middle() {
    local x y w h
    read -r x y w h < <(control_geometry "$1") || return 1
    echo $((x + w / 2)) $((y + h / 2))
}
# click_control DESIGNER NAME [BUTTON]: BitBtn1 is "Crea Desk Screen", BitBtn2
# the picture's dialog, BitBtn3 the text's save, BitBtn6 its open, Memo1 the
# text box, Edit1 the picture path, CheckBox3 "Centra".
click_control() {
    local x y
    read -r x y < <(control_middle "$2") || return 1
    click_at "$1" "$x" "$y" "${3:-1}"
}
# type_into DESIGNER NAME TEXT: replaces the control's text with TEXT, typed.
type_into() {
    click_control "$1" "$2" || return 1
    xdotool key ctrl+a
    xdotool type --delay 50 "$3"
}
# The ground of the designer, where no control is: its own menu opens there,
# and a file dropped there goes into the picture path.
designer_ground() { echo 250 20; }

# The pages of "PageControl1" and the entries of the page shown. Qt draws the
# tab bar across the control's top; the file lists (FileListBox1, 2) fill the
# page under it, one entry each itemHeight pixels.
E2E_TAB_BAR_HEIGHT=27
click_page_tab() {  # click_page_tab DESIGNER Testi|Immagini
    local x y offset
    case $2 in
        Testi) offset=40 ;;
        Immagini) offset=117 ;;
        *) log "no page $2"; return 1 ;;
    esac
    read -r x y _ _ < <(control_geometry PageControl1)
    click_at "$1" $((x + offset)) $((y + E2E_TAB_BAR_HEIGHT / 2))
}
# gallery_entry_place N → "X Y", a point over the name of the entry N (from
# 0) of the page shown.
gallery_entry_place() {
    local x y item
    read -r x y _ _ < <(control_geometry PageControl1)
    item=$(awk '/<property name="itemHeight">/ { getline; gsub(/[^0-9]/, ""); print; exit }' "$E2E_FORM")
    echo $((x + 52)) $((y + E2E_TAB_BAR_HEIGHT + item * $1 + item / 2))
}
click_gallery_entry() {  # click_gallery_entry DESIGNER N
    local x y
    read -r x y < <(gallery_entry_place "$2")
    click_at "$1" "$x" "$y"
}

# The desk screen's menu, a right click anywhere on it: pick_desk_menu DESK ITEM
pick_desk_menu() {
    local keys
    case $2 in
        Chiudi) keys=(Down Return) ;;
        Designer) keys=(Down Down Return) ;;
        Esci) keys=(Up Return) ;;   # the last item
        *) log "no item $2 in the desk screen's menu"; return 1 ;;
    esac
    open_desk_menu "$1"
    xdotool key "${keys[@]}"
}
open_desk_menu() {  # open_desk_menu DESK: leaves it open
    click_at "$1" 600 600 3
    sleep 0.5
}
# The designer's menu (PopupMenu1), from a right click on its ground; the
# notification icon opens the same one.
open_designer_menu() {  # open_designer_menu DESIGNER: leaves it open
    local x y
    read -r x y < <(designer_ground)
    click_at "$1" "$x" "$y" 3
    sleep 0.5
}
# pick_designer_menu ITEM: chooses ITEM in the designer's menu, open.
pick_designer_menu() {
    local keys
    case $1 in
        "Mostra Designer") keys=(Down Return) ;;
        "Nascondi nella Tray") keys=(Down Down Return) ;;
        "Edita Immagine") keys=(Up Return) ;;   # the last item
        *) log "no item $1 in the designer's menu"; return 1 ;;
    esac
    xdotool key "${keys[@]}"
}

# Client-area geometry "X Y WIDTH HEIGHT" of a window, in screen pixels.
client_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
        /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}

screenshot() {  # screenshot NAME → prints the file
    local file="$E2E_OUT/$E2E_NAME-$1.png"
    import -window root "$file"
    echo "$file"
}

# The colour at X, Y of a picture, as "R,G,B" (0..255).
pixel() {
    convert "$1" -format '%[fx:int(255*p{'"$2"','"$3"'}.r)],%[fx:int(255*p{'"$2"','"$3"'}.g)],%[fx:int(255*p{'"$2"','"$3"'}.b)]' info:
}

# Whether the window shows the colour at its client area's top-left corner
# (where a picture at its own size starts), in a screenshot named NAME.
corner_is() {  # corner_is WINDOW R,G,B NAME
    local shot x y
    shot=$(screenshot "$3")
    read -r x y _ _ < <(client_geometry "$1")
    [ "$(pixel "$shot" $((x + 5)) $((y + 5)))" = "$2" ]
}

# How many pixels of a region differ from a colour: ink_in FILE X Y W H R,G,B
ink_in() {
    local file=$1 x=$2 y=$3 w=$4 h=$5 colour=$6
    convert "$file" -crop "${w}x${h}+${x}+${y}" +repage "$E2E_WORK/region.png"
    convert -size "${w}x${h}" "xc:rgb($colour)" "$E2E_WORK/plain.png"
    compare -metric AE -fuzz 10% "$E2E_WORK/region.png" "$E2E_WORK/plain.png" null: 2>&1 || true
}
