#!/usr/bin/env bash
# A picture of every format of the table on the desk screen, seen on a real
# screen: each is the default picture of a fresh start, composed with the
# designer's initial choices (its own size, at the top-left corner); the
# portrait photo with EXIF orientation 6 shows upright.
source "$(dirname "$0")/lib.sh"

fixtures=$(cd "$(dirname "$0")/../fixtures" && pwd)
helper="$(dirname "$E2E_PROGRAM")/vellamora-metafile"

# near "R,G,B" "R,G,B": within 40 in each channel (JPEG is lossy).
near() {
    local IFS=,
    read -r r g b <<<"$1"
    read -r R G B <<<"$2"
    local d
    for d in $((r - R)) $((g - G)) $((b - B)); do [ "${d#-}" -le 40 ] || return 1; done
}

# show FILE: starts the program with FILE as its default picture, composes,
# leaves the screenshot's path in $shot and the client's place in $x $y.
show() {
    local name=$1
    local folder="$E2E_WORK/$name"
    mkdir -p "$folder"
    cp "$fixtures/$name" "$folder/"
    cp "$helper" "$folder/"
    start_program "$folder" $'[ini]\r\ndesktop='"$folder/$name"$'\r\n'
    confirm_message '^Vellamora- Tinvarel$' || { fail "$name: no credits notice"; return 1; }
    local designer
    designer=$(wait_window '^Vellamora - ') || { fail "$name: no designer"; return 1; }
    sleep 0.3
    click_control "$designer" BitBtn1   # "Crea Desk Screen"
    desk=$(wait_window '^Desk$') || { fail "$name: no desk screen"; return 1; }
    maximised() { read -r _ _ w h < <(client_geometry "$desk"); [ "$w" -eq 1280 ] && [ "$h" -gt 900 ]; }
    wait_for 10 maximised || fail "$name: the desk screen is not maximised"
    sleep 0.5
    shot=$(screenshot "${name//./-}")
    read -r x y _ _ < <(client_geometry "$desk")
}

# expect NAME X Y R,G,B: the colour at X, Y of the client area.
expect() {
    local got
    got=$(pixel "$shot" $((x + $2)) $((y + $3)))
    check "$1: $4 at $2,$3 (got $got)" near "$got" "$4"
}


quit() { esci_from "$desk"; }

start_desktop 1280x1024

red=255,0,0 green=0,255,0 blue=0,0,255 white=255,255,255

for name in quadrants-120x90.bmp quadrants-120x90.jpg quadrants-120x90.png; do
    show "$name" || continue
    expect "$name" 30 22 $red
    expect "$name" 90 22 $green
    expect "$name" 20 67 $blue
    expect "$name" 90 67 $white
    check "$name: the window colour beside it" bash -c "[ '$(pixel "$shot" $((x + 125)) $((y + 45)))' != '$green' ]"
    quit
done

name=orient6.jpg   # stored 120 x 90 with its red quadrant top-left, turned a quarter clockwise
if show $name; then
    expect $name 67 30 $red
    expect $name 22 30 $blue
    expect $name 67 90 $green
    expect $name 22 110 $white
    check "$name: 90 pixels wide" bash -c "[ '$(pixel "$shot" $((x + 95)) $((y + 30)))' != '$red' ]"
    quit
fi

name=icon-16-and-64.ico   # the largest entry, 64 x 64 quadrants, shows
if show $name; then
    expect $name 16 16 $red
    expect $name 48 16 $green
    expect $name 16 48 $blue
    expect $name 48 48 $white
    quit
fi

for name in rect-240x120.emf rect-240x120.wmf; do
    show "$name" || continue
    if [ "${name##*.}" = emf ]; then back=255,255,0 fore=$red; else back=0,255,255 fore=$blue; fi
    expect "$name" 120 60 $fore
    expect "$name" 20 20 $back
    expect "$name" 230 110 $back
    check "$name: the window colour beside it" bash -c "[ '$(pixel "$shot" $((x + 250)) $((y + 60)))' != '$back' ]"
    quit
done

finish
