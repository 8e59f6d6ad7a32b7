#!/usr/bin/env bash
# The built program's answers that need no display: --help and --version on
# standard output with status 0, a wrong option named and the usage on
# standard error with status 2, and one Italian line with status 1 when there
# is no display or it cannot be reached.
set -uo pipefail
program=$1
failures=0
# matches FILE PATTERN: a line matches; the empty pattern: the file is empty.
matches() { if [ -z "$2" ]; then [ ! -s "$1" ]; else grep -qE "$2" "$1"; fi; }
expect() {  # expect WHAT STATUS STDOUT-PATTERN STDERR-PATTERN -- COMMAND...
    local what=$1 status=$2 out=$3 err=$4
    shift 5
    local got_out got_err got
    got_out=$(mktemp) got_err=$(mktemp)
    timeout 20 "$@" >"$got_out" 2>"$got_err"
    got=$?
    if [ "$got" -eq "$status" ] && matches "$got_out" "$out" && matches "$got_err" "$err"; then
        echo "ok: $what"
    else
        echo "FAIL: $what (status $got)"; sed 's/^/  out: /' "$got_out"; sed 's/^/  err: /' "$got_err"
        failures=$((failures + 1))
    fi
    rm -f "$got_out" "$got_err"
}
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
expect "--help without a display" 0 '^Uso: vellamora \[IMMAGINE \| CARTELLA\]$' '' -- "${nodisplay[@]}" "$program" --help
expect "--version without a display" 0 '^vellamora [0-9]+\.[0-9]+\.[0-9]+$' '' -- "${nodisplay[@]}" "$program" --version
expect "an unknown option" 2 '' '^Uso: vellamora' -- "${nodisplay[@]}" "$program" --non-esiste
expect "the unknown option is named" 2 '' '^vellamora: opzione sconosciuta "--non-esiste"$' -- "${nodisplay[@]}" "$program" --non-esiste
expect "the first of them, after a path" 2 '' '^vellamora: opzione sconosciuta "-q"$' -- "${nodisplay[@]}" "$program" a.jpg -q --altro
first=$("${nodisplay[@]}" "$program" --non-esiste 2>&1 >/dev/null | head -n1)
[[ $first == 'vellamora: opzione sconosciuta "--non-esiste"' ]] && echo "ok: the option first, then the usage" ||
    { echo "FAIL: first line: $first"; failures=$((failures + 1)); }
expect "an option without its value" 2 '' '^vellamora: manca il valore dell.opzione "--font"$' -- "${nodisplay[@]}" "$program" --font
expect "two paths" 2 '' '^Uso: vellamora' -- "${nodisplay[@]}" "$program" a.jpg b.jpg
expect "no display at all" 1 '' '^vellamora: nessuno schermo' -- "${nodisplay[@]}" "$program"
lines=$("${nodisplay[@]}" "$program" 2>&1 >/dev/null | wc -l)
[ "$lines" -eq 1 ] && echo "ok: one line" || { echo "FAIL: $lines lines without a display"; failures=$((failures + 1)); }
expect "a display that cannot be reached" 1 '' '^vellamora: impossibile raggiungere lo schermo \(:987\)$' -- \
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:987 "$program"
[ "$failures" -eq 0 ] && echo passed || { echo "$failures check(s) failed"; exit 1; }
