#!/bin/bash
# What a save through the tools keeps of what is beside and on the file it replaces.
# hidden: a user's hidden files named like a save's leftovers (".anim.gif.backup", ".before", ".orig01",
#         ".v2copy"), three days old, survive "gifopt IN anim.gif", "gifdump roundtrip IN anim.gif" and
#         "ikconvert IN anim.gif" over an existing anim.gif; a save's own leftover of four days
#         (".anim.gif.~lwsave.XXXXXX") goes with the next save. gifsicle reads every anim.gif written.
# links:  in a sticky folder everyone may write (mkdir -m 1777), "nobody" links out.gif to another user's file;
#         that user's gifopt into out.gif is refused ("Cannot create file") and the file stays as it was; the
#         user's own link and the folder owner's link there are followed (the files they name become GIFs, the
#         links stay links). Run as two unprivileged users through setpriv, so as root (else skipped).
# attributes: user.comment (set by Python's os.setxattr) stays on a.gif through "gifopt --always a.gif a.gif"
#         (skipped where neither the temporary folder nor the build folder holds extended attributes).
# acl:    in a folder with a default access list (setfacl -d -m u::rw,g::rw,o::r,m::rw), the new file
#         "gifopt IN new.gif" makes gets the list a file "touch" makes there gets (getfacl: the mask rw, not r--)
#         (skipped where the temporary folder holds no access lists).
# $1 is the build folder.
# Budget: 60 s
# Parts: hidden links attributes acl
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
bad() { echo "FAIL: $*"; fail=$((fail + 1)); }
# Says what a part showed, when it showed it without a failure.
say() { [[ $fail == "$1" ]] && echo "$2"; }
run() { echo "+ $*" >&2; "$@"; }

# Two frames of 8 x 8, so that gifopt has something to write.
convert -size 8x8 xc:red xc:blue -loop 0 in.gif || exit 1

if [[ $part == hidden || $part == all ]]; then
    failed=$fail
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
    say $failed "hidden: the user's files stay through ${#saves[@]} tools' saves; the save's own leftover goes"
fi

if [[ $part == links || $part == all ]]; then
    if [[ $(id -u) != 0 ]] || ! command -v setpriv >/dev/null; then
        echo "links: skipped: switching between two unprivileged users needs the super-user and setpriv"
        [[ $part == links ]] && exit 77
    else
        failed=$fail
        victim=23456
        as() { local uid=$1; shift; setpriv --reuid="$uid" --regid="$uid" --clear-groups -- "$@"; }
        chmod 755 "$work" && chmod 644 in.gif
        mkdir -m 700 home && echo precious >home/precious.txt && chown -R $victim:$victim home
        mkdir -m 1777 shared && chmod 1777 shared
        as 65534 ln -s "$work/home/precious.txt" shared/out.gif || exit 1
        as $victim ln -s "$work/home/mine.gif" shared/mine.gif || exit 1
        ln -s "$work/home/folder-owner.gif" shared/owner.gif || exit 1
        out=$(as $victim "$T/gifopt" --always in.gif shared/out.gif 2>&1) && bad "gifopt wrote through nobody's link: $out"
        [[ $out == *"Cannot create file \"shared/out.gif\""* ]] || bad "gifopt's refusal says: $out"
        [[ $(cat home/precious.txt) == precious ]] || bad "the link's target was replaced"
        [[ -L shared/out.gif ]] || bad "nobody's link is gone"
        for link in mine owner; do
            as $victim "$T/gifopt" --always in.gif shared/$link.gif >/dev/null || bad "gifopt through the $link link failed"
            [[ -L shared/$link.gif ]] || bad "the $link link is no link any more"
        done
        gifsicle --info home/mine.gif home/folder-owner.gif >/dev/null || bad "the followed links' files are no GIFs"
        [[ $(ls -A shared | wc -l) == 3 ]] || bad "the shared folder holds $(ls -A shared)"
        say $failed "links: another user's link refused in the shared folder; the user's and the folder owner's followed"
    fi
fi

if [[ $part == attributes || $part == all ]]; then
    where=""
    for folder in "$work" "$BUILD"; do
        probe=$(mktemp "$folder/loomwick-xattr-XXXXXX") || continue
        python3 -c 'import os, sys; os.setxattr(sys.argv[1], "user.comment", b"x")' "$probe" 2>/dev/null && where=$folder
        rm -f "$probe"
        [[ -n $where ]] && break
    done
    if [[ -z $where ]]; then
        echo "attributes: skipped: neither the temporary folder nor the build folder holds user.* attributes"
        [[ $part == attributes ]] && exit 77
    else
        failed=$fail
        dir=$(mktemp -d "$where/loomwick-xattr-XXXXXX") && cp in.gif "$dir/a.gif" || exit 1
        [[ $where == "$work" ]] || trap 'rm -rf "$work" "$dir"' EXIT
        python3 -c 'import os, sys; os.setxattr(sys.argv[1], "user.comment", b"drawn by hand")' "$dir/a.gif" || exit 1
        run "$T/gifopt" --always "$dir/a.gif" "$dir/a.gif" >/dev/null || bad "gifopt --always a.gif a.gif failed"
        gifsicle --info "$dir/a.gif" >/dev/null || bad "gifsicle cannot read the saved a.gif"
        got=$(python3 -c 'import os, sys; print(os.getxattr(sys.argv[1], "user.comment").decode())' "$dir/a.gif" 2>&1)
        [[ $got == "drawn by hand" ]] || bad "user.comment after the save: $got"
        say $failed "attributes: user.comment kept through gifopt's save"
    fi
fi
if [[ $part == acl || $part == all ]]; then
    if ! command -v setfacl >/dev/null || ! command -v getfacl >/dev/null; then
        echo "acl: skipped: setfacl or getfacl is missing (scripts/setup installs them)"
        [[ $part == acl ]] && exit 77
    elif ! mkdir acl || ! setfacl -d -m u::rw,g::rw,o::r,m::rw acl 2>/dev/null; then
        echo "acl: skipped: the temporary folder holds no access lists"
        [[ $part == acl ]] && exit 77
    else
        failed=$fail
        touch acl/touched.gif
        run "$T/gifopt" --always in.gif acl/new.gif >/dev/null || bad "gifopt into acl/new.gif failed"
        gifsicle --info acl/new.gif >/dev/null || bad "gifsicle cannot read acl/new.gif"
        want=$(getfacl -c acl/touched.gif 2>&1) got=$(getfacl -c acl/new.gif 2>&1)
        [[ $got == "$want" ]] || bad "acl/new.gif's list: $(echo $got) where touch gives: $(echo $want)"
        [[ $got == *mask::rw-* ]] || bad "acl/new.gif's mask is not rw: $(echo $got)"
        say $failed "acl: a new file gets the folder's default access list as a touched file does"
    fi
fi
[[ $fail == 0 ]]
