#!/bin/bash
# The GIF optimisation and the editor's save keep every frame as ffmpeg reads it, see-through screen included.
# ffmpeg (like ImageMagick's -coalesce) starts the screen see-through only when the first frame declares a
# transparent index, and clears a frame that restores the background to see-through only when that frame
# declares one: a first frame cropped to its opaque part, or a merge into one colour table that drops an
# index no pixel uses any more, turned the uncovered screen opaque. In a file without a global table ffmpeg
# does both whatever the frames declare: every road that gives such a file a global table (the merge, the
# save's table, a lone frame's table moved to the screen) must declare it, in a control block made for it
# where the frame has none.
# $1 is the build folder. The fixtures are made in a temporary folder (commands.log records how):
# - tests/external/lib/seethrough_gifs.py writes GIFs byte by byte: a 20x20 spinner whose first frame covers
#   the screen in its transparent colour but for a 5x18 bar, first frames cropped on each side, one covering
#   the screen (transparency declared and not, and one restoring the previous screen), a transparent index
#   found only in the part cropped away, a first frame that leaves the screen uncovered (transparency
#   declared and not), frames that restore the background with and without a transparent index; each with
#   one global table and with a table per frame. Then files with tables of their frames only: two frames
#   that leave the screen uncovered, with control blocks and without; one pixel of a 2x2 screen; a frame
#   without any colour table; a full table of 255 colours and transparency; 256 colours in two tables with
#   a first frame leaving the screen uncovered; and an 11x11 icon whose background is its transparent colour;
# - ImageMagick writes a three-frame animation of the same kind and an 11x11 icon, a 9x9 box in a
#   transparent border.
# For every file F and every optimisation step alone and all together (gifopt --options 1, 2, 4, 8, 15), with
# and without one colour table (--global), always written (--always), and for the editor's Open and Save As
# and its wizard with and without "Remove local palettes" (test_app SeeThroughExternal, which also checks
# that the results page shows the bytes the save writes): ffmpeg reads the same frames, each pixel's RGBA
# equal (ffmpeg -i F -vsync 0 -pix_fmt rgba -f rawvideo), gifdump composes the same screens, and ImageMagick
# coalesces the same frames but where it painted the uncovered screen of a file without a global table
# white and ffmpeg see-through. The editor's wizard sorts the tables after the other steps: the crop, then
# the sort (two runs, 1-8).
# Alone it uses some 23 s of processor time; beside the suite's other entries on a quiet machine up to 85 s
# (its many short processes, page faults and system time under contention), and beside the project's -j 40
# build and other checks 98 s: the budget is four times the quiet figure.
# Budget: 360 s
set -u
BUILD=$(cd "${1:?build folder}" && pwd) || exit 1
source "$(dirname "$0")/lib/gif_corpus.sh"
source "$(dirname "$0")/lib/batch.sh"
gif_need ffmpeg convert python3 md5sum
for tool in gifopt gifdump; do
    [ -x "$BUILD/tools/$tool" ] || { echo "missing $BUILD/tools/$tool: build the target tool_$tool"; exit 1; }
done
[ -x "$BUILD/tests/test_app" ] || { echo "missing $BUILD/tests/test_app: build the target test_app"; exit 1; }
FIXTURES=$(cd "$(dirname "$0")/lib" && pwd)/seethrough_gifs.py
gif_workdir gif-optimise-seethrough

log() {
    echo "$*" >>commands.log
    "$@" >/dev/null 2>>commands.err || fail "fixture command failed: $*"
}
log python3 "$FIXTURES"
log convert -dispose None -delay 8 -loop 0 \
    \( -size 20x20 xc:none -fill '#2828c8' -draw 'rectangle 14,1 18,18' \) \
    \( -size 20x20 xc:none -fill '#c82828' -draw 'rectangle 1,1 5,18' \) \
    \( -size 20x20 xc:none -fill '#28c828' -draw 'rectangle 7,1 11,18' \) im-spinner.gif
log convert -size 11x11 xc:none -fill '#808080' -draw 'rectangle 1,1 9,9' -fill black \
    -draw 'line 3,5 7,5' -draw 'line 5,3 5,7' im-icon.gif

files=(*.gif)
modes=()
for options in 1 2 4 8 15 1-8; do
    modes+=("$options" "$options-global")
done
mkdir out composed
for f in "${files[@]}"; do
    echo "composed $f composed/$f > /dev/null" >>dump.list
    for mode in save wizard wizard-global; do
        echo "composed out/$mode-$f composed/$mode-$f > /dev/null" >>dump2.list
    done
    for mode in "${modes[@]}"; do
        options=${mode%-global}
        args="--options ${options#*-} --always"
        [ "$options" != "$mode" ] && args="$args --global"
        if [ "$options" = 1-8 ]; then
            echo "$f out/crop-$f --options 1 --always > /dev/null" >>crop.list
            echo "out/crop-$f out/$mode-$f $args > /dev/null" >>opt.list
        else
            echo "$f out/$mode-$f $args > /dev/null" >>opt.list
        fi
        echo "composed out/$mode-$f composed/$mode-$f > /dev/null" >>dump2.list
    done
done
sort -u crop.list -o crop.list
batch_run "$BUILD/tools/gifopt" crop.list
while IFS= read -r line; do fail "gifopt $line"; done < <(batch_failed crop.list)
batch_run "$BUILD/tools/gifopt" opt.list
while IFS= read -r line; do fail "gifopt $line"; done < <(batch_failed opt.list)
# The editor saves each file, and optimises and saves it, into out/ (tests/app/SeeThroughExternalTest.cpp).
LOOMWICK_APP_EXTERNAL_DIR=$WORK "$BUILD/tests/test_app" --gtest_filter='SeeThroughExternal.*' >app.log 2>&1 ||
    { fail "the editor's saves (test_app SeeThroughExternal):"; grep -E 'Failure|Expected|Which is|actual|out/' app.log | head -40; }
modes+=(save wizard wizard-global)
cat dump2.list >>dump.list
batch_run "$BUILD/tools/gifdump" dump.list
while IFS= read -r line; do fail "gifdump $line"; done < <(batch_failed dump.list)

# ffmpeg reads each file and its optimised copies in one run, every frame's RGBA into rgba/MODE-FILE.
mkdir rgba
for f in "${files[@]}"; do
    args=(-i "$f")
    for mode in "${modes[@]}"; do
        args+=(-i "out/$mode-$f")
    done
    args+=(-map 0:v -vsync 0 -pix_fmt rgba -f rawvideo "rgba/$f")
    i=1
    for mode in "${modes[@]}"; do
        args+=(-map $((i++)):v -vsync 0 -pix_fmt rgba -f rawvideo "rgba/$mode-$f")
    done
    ffmpeg -nostdin -v error "${args[@]}" 2>>ffmpeg.err || fail "ffmpeg cannot read $f or its copies"
done

# ImageMagick coalesces each file and its copies in one run, every frame's RGBA into im/MODE-FILE.
mkdir im
for f in "${files[@]}"; do
    args=()
    for mode in "${modes[@]}"; do
        [ -s "out/$mode-$f" ] && args+=("out/$mode-$f" -coalesce -depth 8 -write "rgba:im/$mode-$f" -delete 0--1)
    done
    convert "${args[@]}" "$f" -coalesce -depth 8 "rgba:im/$f" 2>>convert.err || fail "ImageMagick cannot read $f or its copies"
done

# seethrough FILE NAME [im]: the see-through pixels in each frame of rgba/NAME (im/NAME), a screen of the size
# of FILE.
seethrough() {
    local size
    size=$(ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0 "$1" | tr , x)
    python3 -c "import sys; w, h = map(int, sys.argv[1].split('x')); d = open(sys.argv[2], 'rb').read(); n = w * h * 4
print(' '.join(str(d[k + 3:k + n:4].count(0)) for k in range(0, len(d), n)))" "$size" "${3:-rgba}/$2"
}
# The pairs that differ, each as "rgba FILE OUT", "composed FILE OUT" or "im FILE OUT": one process compares
# them all (a cmp and a diff a pair were 624 processes, dear on a busy machine). Two RGBA streams are the same
# when they differ only in the colour of fully see-through pixels, which nobody sees: ffmpeg clears a
# restoring frame to (0,0,0,0) where the file has no global table, to (255,255,255,0) where the frame
# declares transparency. Two composed folders are the same when they hold the same names, each the same bytes.
# The files of 256 colours and transparency need 257 entries in one table: gifopt keeps their tables, while
# the wizard's "Remove local palettes" merges them as it is meant to, into the 256 most used.
for f in "${files[@]}"; do
    for mode in "${modes[@]}"; do
        [[ $mode == wizard-global && $f == colors-256* ]] && continue
        [ -s "out/$mode-$f" ] && echo "$f $mode-$f"
    done
done >pairs.list
differing() {
    python3 -c "import functools, os, sys
# Each original is compared with its copies: read and cleared once.
@functools.lru_cache(maxsize=None)
def seen(name):
    d = bytearray(open(name, 'rb').read())
    for k in range(3, len(d), 4):
        if d[k] == 0:
            d[k - 3:k] = b'\\0\\0\\0'
    return bytes(d)
@functools.lru_cache(maxsize=None)
def files(top):
    found = {}
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, top)] = open(path, 'rb').read()
    return found
for line in open(sys.argv[1]):
    f, out = line.split()
    a, b = 'rgba/' + f, 'rgba/' + out
    if open(a, 'rb').read() != open(b, 'rb').read() and seen(a) != seen(b):
        print('rgba', f, out)
    if files('composed/' + f) != files('composed/' + out):
        print('composed', f, out)
    # ImageMagick paints the screen that no frame covers white in a file without a global table, and
    # see-through once a frame declares transparency: there it may go from white to see-through where ffmpeg
    # showed it see-through before.
    a, b, ff = seen('im/' + f), seen('im/' + out), seen('rgba/' + f)
    if a != b and not (len(a) == len(b) == len(ff) and all(
            a[k:k + 4] == b[k:k + 4] or (a[k:k + 4] == b'\\xff' * 4 and b[k + 3] == 0 and ff[k + 3] == 0)
            for k in range(0, len(a), 4))):
        print('im', f, out)" pairs.list
}
while read -r kind f out; do
    case $kind in
    rgba) fail "$out: ffmpeg reads other frames than in $f (see-through pixels per frame: $(seethrough "$f" "$f") before, $(seethrough "$f" "$out") after)" ;;
    composed) fail "$out: gifdump composes other screens than in $f" ;;
    im) fail "$out: ImageMagick coalesces other frames than in $f (see-through pixels per frame: $(seethrough "$f" "$f" im) before, $(seethrough "$f" "$out" im) after)" ;;
    *) fail "the comparison printed \"$kind $f $out\"" ;;
    esac
done < <(differing || echo "failed to compare")
for f in spinner.gif im-spinner.gif im-icon.gif; do
    echo "$f: see-through pixels per frame in ffmpeg: $(seethrough "$f" "$f"); optimised with one table: $(seethrough "$f" "15-global-$f")"
done
echo "checked ${#files[@]} files in ${#modes[@]} modes"
[ "$failures" -eq 0 ] || { echo "fixture commands:"; cat commands.log; exit 1; }
