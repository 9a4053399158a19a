#!/bin/bash
# Eight programs writing one settings file at once, 150 values each, one write a value as the editor writes
# them (tools/settingswriters.cpp): registry.ini through a TRegistry a value, forminfo.ini through a TIniFile a
# value. Every value of every writer must be in the file, and no write may fail. The file lives on the memory
# file system where there is one (a save there costs no flush), else in the temporary folder. (With 300
# values each, as measured by hand on a busy machine, a part takes 36 to 52 s of processor time in a
# sanitized build: each save writes the whole file, so the cost grows with the square of the values.)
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
    "$tool" "$part" "$work/$part" 8 150 || status=1
done
exit $status
