#!/usr/bin/env bash
# --show on a picture in a folder mounted through FUSE (bindfs): a change
# made in the source folder reaches no inotify watch on the mount, and the
# looking every 2 s shows it all the same, within that interval and the
# picture's decode. Skipped (77) where FUSE or bindfs is missing.
source "$(dirname "$0")/lib.sh"

if [ ! -e /dev/fuse ] || ! command -v bindfs >/dev/null; then
    log "no FUSE here (/dev/fuse, bindfs): skipped"
    exit 77
fi

start_desktop 1280x1024
source_folder="$E2E_WORK/sorgente"
mount="$E2E_WORK/montata"
mkdir -p "$source_folder" "$mount"
convert -size 300x200 xc:'rgb(220,30,30)' "$source_folder/mare.png"
convert -size 300x200 xc:'rgb(30,160,60)' "$E2E_WORK/verde.png"
printf 'UNO' > "$source_folder/avviso.txt"
bindfs "$source_folder" "$mount" || { fail "bindfs did not mount"; finish; }
# The program goes first, then the mount, then the scratch folder under it.
unmount() {
    kill "${E2E_PROGRAM_PID:-}" 2>/dev/null || true
    wait "${E2E_PROGRAM_PID:-}" 2>/dev/null || true
    fusermount -uz "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null || true
}
trap 'unmount; e2e_cleanup' EXIT

corner_shows() {  # corner_shows R,G,B NAME
    local shot x y
    shot=$(screenshot "$2")
    read -r x y _ _ < <(client_geometry "$desk")
    [ "$(pixel "$shot" $((x + 5)) $((y + 5)))" = "$1" ]
}

E2E_PROGRAM_ARGS=(--show --text-file "$mount/avviso.txt" "$mount/mare.png")
start_program "$E2E_WORK"
desk=$(wait_window '^Desk$') || { fail "no desk screen on the FUSE folder"; finish; }
check "the picture of the FUSE folder composed" wait_for 10 corner_shows 220,30,30 start
sleep 1
# What the mount's watches would tell: nothing, for a change under the source.
if command -v inotifywait >/dev/null; then
    inotifywait -q -t 4 -e modify,create,moved_to "$mount" >"$E2E_WORK/inotify.log" 2>&1 &
    watcher=$!
    sleep 0.5
fi
cp "$E2E_WORK/verde.png" "$source_folder/.mare.png.part"
mv "$source_folder/.mare.png.part" "$source_folder/mare.png"
changed=$SECONDS
# The 2 s looking, the picture's decode, and a margin for a loaded machine.
check "a change under the mount shows by the looking" wait_for 8 corner_shows 30,160,60 changed
log "shown after about $((SECONDS - changed)) s"
if [ -n "${watcher:-}" ]; then
    wait "$watcher" || true
    check "no inotify watch on the mount was told" test ! -s "$E2E_WORK/inotify.log"
fi
finish
