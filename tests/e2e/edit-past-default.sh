#!/usr/bin/env bash
# "Edita Immagine" where this program is the desktop's default for the
# picture's type (image/png, in a scratch XDG tree): the picture goes to the
# next application that opens the type (a stand-in that writes down its
# arguments), never to this program and never through xdg-open; with no
# other application nothing opens and nothing is said.
source "$(dirname "$0")/lib.sh"

start_desktop 1280x1024
folder="$E2E_WORK/desk"
mkdir -p "$folder"
picture="$folder/-x \$(mare) \"blu\" %f.png"
convert -size 40x30 xc:'rgb(30,60,200)' "$picture"

# The XDG tree: this program's entry, the stand-in's, and no system ones
# (only the system's MIME database).
export XDG_CONFIG_HOME="$E2E_WORK/config" XDG_CONFIG_DIRS="$E2E_WORK/config-dirs"
export XDG_DATA_HOME="$E2E_WORK/data" XDG_DATA_DIRS="$E2E_WORK/system"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CONFIG_DIRS" "$XDG_DATA_HOME/applications" "$XDG_DATA_DIRS"
ln -s /usr/share/mime "$XDG_DATA_DIRS/mime"
recorded="$E2E_WORK/recorded"
cat > "$E2E_WORK/standin" <<'STANDIN'
#!/bin/sh
printf '%s\n' "$#" "$@" > "$E2E_RECORDED"
STANDIN
chmod +x "$E2E_WORK/standin"
export E2E_RECORDED="$recorded"
entry() {  # entry ID EXEC
    printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s\nMimeType=image/png;image/jpeg;\n' \
        "$1" "$2" > "$XDG_DATA_HOME/applications/$1.desktop"
}
entry org.example.Vellamora "$E2E_WORK/installed/vellamora %f"
entry standin "\"$E2E_WORK/standin\" --open %f"
printf '[Default Applications]\nimage/png=org.example.Vellamora.desktop;standin.desktop\n' \
    > "$XDG_CONFIG_HOME/mimeapps.list"
# xdg-open, were it used, would only write this down.
mkdir -p "$E2E_WORK/opener"
printf '#!/bin/sh\necho "$@" > "%s/xdg-opened"\n' "$E2E_WORK" > "$E2E_WORK/opener/xdg-open"
chmod +x "$E2E_WORK/opener/xdg-open"
export PATH="$E2E_WORK/opener:$PATH"

start_program "$E2E_WORK/installed" "[ini]
desktop=$picture"
confirm_message '^Vellamora- Tinvarel$'
designer=$(wait_window '^Vellamora - ') || { fail "no designer"; finish; }
sleep 0.5

popup_menu() {
    local w
    for w in $(xdotool search --onlyvisible --classname '^vellamora$' 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = vellamora ] || continue
        read -r _ _ width height < <(client_geometry "$w")
        [ "$width" -gt 64 ] && [ "$height" -ge 60 ] && { echo "$w"; return 0; }
    done
    return 1
}
edita_immagine() {
    local menu x y w h
    xdotool windowactivate --sync "$designer" 2>/dev/null || true
    open_designer_menu "$designer"
    menu=$(wait_for 10 popup_menu && popup_menu) || return 1
    read -r x y w h < <(client_geometry "$menu")
    xdotool mousemove $((x + w / 2)) $((y + h * 5 / 6)) sleep 0.2 click 1
}

edita_immagine || fail "no designer menu"
check "the next application gets the picture" wait_for 10 test -s "$recorded"
check "as one argument after its own" \
    test "$(cat "$recorded")" = "2"$'\n'"--open"$'\n'"$picture"
check "xdg-open is not asked" test ! -e "$E2E_WORK/xdg-opened"
check "no second notice or program" window_gone '^Vellamora- Tinvarel$'
check "the program goes on" program_running

# With no other application for the type: nothing opens, nothing is said.
rm -f "$recorded"
printf '[Removed Associations]\nimage/png=standin.desktop\n' >> "$XDG_CONFIG_HOME/mimeapps.list"
edita_immagine || fail "no designer menu the second time"
sleep 3
check "with no other application nothing opens" test ! -e "$recorded"
check "nor through xdg-open" test ! -e "$E2E_WORK/xdg-opened"
check "and nothing is said" window_gone '^Vellamora- Tinvarel$'

# Another default than this program: as always, through the desktop's opener.
printf '[Default Applications]\nimage/png=standin.desktop\n' > "$XDG_CONFIG_HOME/mimeapps.list"
edita_immagine || fail "no designer menu the third time"
check "another default: the desktop's opener as always" wait_for 10 test -s "$E2E_WORK/xdg-opened"
check "and not the application directly" test ! -e "$recorded"
finish
