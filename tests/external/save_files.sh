#!/bin/bash
# What a save through the tools keeps of what is beside and on the file it replaces.
# hidden: a user's hidden files named like a save's leftovers (".anim.gif.backup", ".before", ".orig01",
#         ".v2copy"), three days old, survive "gifopt IN anim.gif", "gifdump roundtrip IN anim.gif" and
#         "ikconvert IN anim.gif" over an existing anim.gif; a save's own leftover of four days
#         (".anim.gif.~lwsave.XXXXXX") goes with the next save. gifsicle reads every anim.gif written.
# $1 is the build folder.
# Budget: 60 s
# Parts: hidden
set -u
part=${2:-all}
BUILD=$(cd "${1:?usage: save_files.sh BUILD_DIR [PART]}" && pwd) || exit 1
T=$BUILD/tools
for tool in gifopt gifdump ikconvert; do
    [[ -x $T/$tool ]] || { echo "skip: $T/$tool is not built"; exit 77; }
done
for program in gifsicle convert python3; do
    command -v $program >/dev/null || { echo "skip: $program is missing (scripts/setup installs it)"; exit 77; }
done
source "$(dirname "$0")/lib/cleanup.sh"
cleanup_on_signals
work=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-save-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
bad() { echo "FAIL: $*"; fail=1; }
run() { echo "+ $*" >&2; "$@"; }

# Two frames of 8 x 8, so that gifopt has something to write.
convert -size 8x8 xc:red xc:blue -loop 0 in.gif || exit 1

if [[ $part == hidden || $part == all ]]; then
    mkdir hidden && cp in.gif hidden/anim.gif || exit 1
    saves=("$T/gifopt --always in.gif hidden/anim.gif" "$T/gifdump roundtrip in.gif hidden/anim.gif"
        "$T/ikconvert in.gif hidden/anim.gif")
    for save in "${saves[@]}"; do
        for n in backup before orig01 v2copy; do
            echo notes >"hidden/.anim.gif.$n" && touch -d '3 days ago' "hidden/.anim.gif.$n"
        done
        echo left >hidden/.anim.gif.~lwsave.Ab12Cd && touch -d '4 days ago' hidden/.anim.gif.~lwsave.Ab12Cd
        # Each tool is a new process: its first save lists the folder again.
        run $save >/dev/null || bad "$save failed"
        gifsicle --info hidden/anim.gif >/dev/null || bad "$save: gifsicle cannot read what it wrote"
        for n in backup before orig01 v2copy; do
            [[ $(cat "hidden/.anim.gif.$n" 2>/dev/null) == notes ]] || bad "$save removed the user's .anim.gif.$n"
        done
        [[ -e hidden/.anim.gif.~lwsave.Ab12Cd ]] && bad "$save kept its own leftover of four days"
    done
    echo "hidden: the user's files stay through ${#saves[@]} tools' saves; the save's own leftover goes"
fi

exit $fail
