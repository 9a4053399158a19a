#!/bin/bash
# Eight programs writing one settings file at once, 150 values each, one write a value as the editor writes
# them (tools/settingswriters.cpp): registry.ini through a TRegistry a value, forminfo.ini through a TIniFile a
# value. Every value of every writer must be in the file, and no write may fail. The file lives on the memory
# file system where there is one (a save there costs no flush), else in the temporary folder. (With 300
# values each, as measured by hand on a busy machine, a part takes 36 to 52 s of processor time in a
# sanitized build: each save writes the whole file, so the cost grows with the square of the values.)
# Saves on the memory file system take milliseconds, so the writers also meet a save that takes seconds:
# before they start, another program takes the file's lock and holds it 9 s inside its save, which then
# renames its own copy (a value of its own) over the file. Writers that stopped waiting for that lock and
# wrote without it would have their values renamed over; every value, that program's too, must be in the
# file.
# $1 is the build folder; $2, when given, is the one part to run.
# Budget: 120 s
# Parts: registry forminfo
set -u
build=$(cd "${1:?usage: settings_writers.sh BUILD_DIR [PART]}" && pwd)
tool=$build/tools/settingswriters
[[ -x $tool ]] || { echo "skip: $tool is not built"; exit 77; }
base=${TMPDIR:-/tmp}
[[ -d /dev/shm && -w /dev/shm ]] && base=/dev/shm
work=$(mktemp -d "$base/loomwick-writers-XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
for part in ${2:-registry forminfo}; do
    dir=$work/$part/loomwick
    file=$dir/$([[ $part == registry ]] && echo registry.ini || echo forminfo.ini)
    mkdir -p "$dir"
    rm -f "$work/held"
    flock -x "$dir/.${file##*/}.lock" bash -c \
        'touch "$1"; sleep 9; printf "[Holder]\nHeld=1\n" >"$2.holder" && mv -f "$2.holder" "$2"' \
        _ "$work/held" "$file" &
    holder=$!
    until [[ -e $work/held ]]; do sleep 0.05; done
    "$tool" "$part" "$work/$part" 8 150 || status=1
    wait "$holder" || status=1
    grep -qx 'Held=1' "$file" || { echo "$part: the slow save's value was lost"; status=1; }
done
exit $status
