#!/bin/bash
# Small damaged pictures through every reader road, which must treat each alike and say what is wrong the
# same way. tests/external/lib/reader_edges.py writes them with the pixels a reader must give: BMP files
# with a plane count of 0 and of 3, run-length data that goes on past the top row, a delta out of the
# picture, a delta to the row above the top one and one that moves nowhere after the top row (nothing lost,
# nothing said), more colours used than the depth can index (4 and 1 bits), indexes past a table of 2; a
# colour-mapped Targa file with a map of 0 entries and one of 2 entries; a PNG file whose indexes pass its
# PLTE; icons whose directory gives a length short of the image and one past the end of the file, and a
# 24-bit icon whose header gives a colour table before its pixels, two 24-bit icons whose file ends inside
# the AND mask (its bytes there apply, the rest is opaque, written beside them as NAME.alpha); an OS/2 2.x
# BMP with its 24-bit run-length coding (compression 4), which is refused as such; a JPEG file too large
# to read. ImageMagick must read the run-length deltas and the 24-bit icons to the same colours, ffmpeg the
# icon cut inside its mask.
# tools: tools/ikconvert (the imaging library's readers: exit 3 and "warning: the file is damaged: ..." for
# a file read, exit 1 and the reason for one refused), tools/picdump (the class library's BMP and icon
# readers) and picdump --io (the I/O component: the reader's reason and warnings, as the other tools give
# them), and ikdecode for the large file; each file read gives the pixels written beside it.
# editor: on a virtual X display the editor opens a GIF and inserts (Ctrl+I) the BMP whose indexes pass its
# table: a box must say that the file is damaged and why (the class library's reader's warning); then a
# metafile whose records take more work than a drawing may do, which a box says is drawn in part.
# $1 is the build folder.
# Budget: 90 s
# Parts: tools editor
set -u
part=${2:-all}
HERE=$(cd "$(dirname "$0")" && pwd)
# The build folder as a full path: the tools part works in a folder of its own.
BUILD_ARG=$(cd "${1:-}" 2>/dev/null && pwd) || BUILD_ARG=${1:-}
beyond="pixel indexes beyond the colour table (shown black)"

if [[ $part == tools || $part == all ]]; then
    build=$(cd "${1:?usage: reader_edges.sh BUILD_DIR [PART]}" && pwd)
    command -v python3 >/dev/null 2>&1 || { echo "skip: python3 is missing"; exit 77; }
    for tool in ikconvert ikdecode picdump; do
        [[ -x $build/tools/$tool ]] || { echo "skip: $build/tools/$tool is not built"; exit 77; }
    done
    source "$HERE/lib/batch.sh"
    work=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-edges-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    cd "$work" || exit 1
    python3 "$HERE/lib/reader_edges.py" || { echo "FAIL: the pictures were not written"; exit 1; }

    # ROAD FILE STATUS WORDS: the road's exit status, and the words its messages must hold (none: no
    # message at all). Roads: ikconvert and ikdecode (status 3 for a damaged file they read), picdump (the
    # class library) and picdump --io (status 0 for a damaged file, with the warning).
    cases=(
        "ikconvert|bmp-planes0.bmp|3|warning: the file is damaged: the plane count is 0, not 1"
        "picdump|bmp-planes0.bmp|0|warning: the file is damaged: the plane count is 0, not 1"
        "ikconvert|bmp-planes3.bmp|3|the plane count is 3, not 1"
        "picdump|bmp-planes3.bmp|0|the plane count is 3, not 1"
        "ikconvert|bmp-rle-past.bmp|3|the run-length data runs past the picture (the rest is left out)"
        "picdump|bmp-rle-past.bmp|0|the run-length data runs past the picture (the rest is left out)"
        "ikconvert|bmp-rle-delta-past.bmp|3|the run-length data runs past the picture"
        "picdump|bmp-rle-delta-past.bmp|0|the run-length data runs past the picture"
        "ikconvert|bmp-rle-delta-zero.bmp|0|"
        "picdump|bmp-rle-delta-zero.bmp|0|"
        "ikconvert|bmp-rle-delta-top.bmp|3|the run-length data runs past the picture"
        "picdump|bmp-rle-delta-top.bmp|0|the run-length data runs past the picture"
        "ikconvert|bmp-colors-over.bmp|3|the header gives 100 colours; indexes of 4 bits reach 16"
        "picdump|bmp-colors-over.bmp|0|the header gives 100 colours; indexes of 4 bits reach 16"
        "ikconvert|bmp-colors-over1.bmp|3|the header gives 3 colours; indexes of 1 bit reach 2"
        "picdump|bmp-colors-over1.bmp|0|the header gives 3 colours; indexes of 1 bit reach 2"
        "ikconvert|bmp-index-beyond.bmp|3|$beyond"
        "picdump|bmp-index-beyond.bmp|0|$beyond"
        "picdump-io|bmp-index-beyond.bmp|0|warning: the file is damaged: $beyond"
        "ikconvert|bmp-os2-rle24.bmp|1|OS/2 24-bit run-length data (compression 4) is not supported"
        "picdump|bmp-os2-rle24.bmp|1|OS/2 24-bit run-length data (compression 4) is not supported"
        "picdump-io|bmp-os2-rle24.bmp|1|the image cannot be read: OS/2 24-bit run-length data (compression 4) is not supported"
        "ikconvert|tga-map0.tga|3|$beyond"
        "picdump-io|tga-map0.tga|0|warning: the file is damaged: $beyond"
        "ikconvert|tga-map2.tga|3|$beyond"
        "ikconvert|png-plte-short.png|3|$beyond"
        "picdump-io|png-plte-short.png|0|warning: the file is damaged: $beyond"
        "ikconvert|ico-length-short.ico|3|the icon directory gives the image 52 bytes; it takes 72"
        "picdump|ico-length-short.ico|0|the icon directory gives the image 52 bytes; it takes 72"
        "ikconvert|ico-length-long.ico|3|the icon directory gives the image 172 bytes; it takes 72"
        "picdump|ico-length-long.ico|0|the icon directory gives the image 172 bytes; it takes 72"
        "ikconvert|ico-24-table.ico|0|"
        "picdump|ico-24-table.ico|0|"
        "ikconvert|ico-mask-cut.ico|3|warning: the file is damaged: the mask is truncated (the rest is opaque)"
        "picdump|ico-mask-cut.ico|0|warning: the file is damaged: the mask is truncated (the rest is opaque)"
        "picdump-io|ico-mask-cut.ico|0|warning: the file is damaged: the mask is truncated (the rest is opaque)"
        "ikconvert|ico-mask-gone.ico|3|warning: the file is damaged: the mask is truncated (the rest is opaque)"
        "picdump|ico-mask-gone.ico|0|warning: the file is damaged: the mask is truncated (the rest is opaque)"
        "picdump-io|ico-mask-gone.ico|0|warning: the file is damaged: the mask is truncated (the rest is opaque)"
        "ikconvert|jpeg-30000sq.jpg|1|ikconvert: jpeg-30000sq.jpg: Image is too large"
        "ikdecode|jpeg-30000sq.jpg|1|ikdecode: jpeg-30000sq.jpg: Image is too large"
    )
    # The batch lists (a process a road, side by side) and cases.txt, one line a case for the check below:
    # N|LINE|ROAD|FILE|STATUS|WORDS, LINE being the case's line in ROAD.list.
    declare -A runs
    for i in "${!cases[@]}"; do
        IFS='|' read -r road file status words <<<"${cases[i]}"
        if [[ $road == picdump-io ]]; then
            echo "--io $file out$i.pam" >>"$road.list"
        else
            echo "$file out$i.pam" >>"$road.list"
        fi
        runs[$road]=$((${runs[$road]:-0} + 1))
        echo "$i|${runs[$road]}|${cases[i]}" >>cases.txt
    done
    for road in ikconvert ikdecode picdump picdump-io; do
        batch_run "$build/tools/${road%-io}" "$road.list" &
    done
    wait
    # One Python process checks every case, and ImageMagick's and ffmpeg's colours.
    python3 - <<'PY'
import os
import shutil
import subprocess
import sys

fail = False


def samples(pam, alpha):
    """The R, G, B bytes of an RGBA PAM file, or its alpha bytes."""
    d = open(pam, "rb").read()
    d = d[d.index(b"ENDHDR\n") + 7:]
    return d[3::4] if alpha else bytes(b for i, b in enumerate(d) if i % 4 != 3)


statuses, messages = {}, {}
for road in ("ikconvert", "ikdecode", "picdump", "picdump-io"):
    statuses[road] = [line.split(" ", 1)[0] for line in open(road + ".list.status")]
    messages[road] = open(road + ".list.err", errors="replace").read().splitlines()
for case in open("cases.txt").read().splitlines():
    i, line, road, file, status, words = case.split("|", 5)
    got = statuses[road][int(line) - 1] if int(line) <= len(statuses[road]) else "none"
    # The messages of this run: the lines of the batch's messages that name its file.
    said = "\n".join(m for m in messages[road] if file in m)
    if got != status or words not in said or (not words and said):
        print(f"FAIL: {road} {file}: status {got} (not {status}), messages: {said}")
        fail = True
    elif status != "1" and os.path.exists(file + ".want") and samples(f"out{i}.pam", False) != \
            open(file + ".want", "rb").read():
        print(f"FAIL: {road} {file}: the pixels differ from those written beside the file")
        fail = True
    elif status != "1" and os.path.exists(file + ".alpha") and samples(f"out{i}.pam", True) != \
            open(file + ".alpha", "rb").read():
        print(f"FAIL: {road} {file}: what is transparent differs from what is written beside the file")
        fail = True
    else:
        print(f"{road} {file}: status {got}: {words}")

# ImageMagick reads the files that other decoders read alike to the same colours, ffmpeg the icon cut inside
# its mask.
others = []
if shutil.which("convert"):
    others += [("ImageMagick", f, ["convert", f, "-depth", "8", "rgb:-"])
               for f in ("bmp-rle-delta-zero.bmp", "bmp-rle-delta-top.bmp", "bmp-rle-delta-past.bmp",
                         "ico-24-table.ico", "ico-mask-cut.ico", "ico-mask-gone.ico")]
if shutil.which("ffmpeg"):
    others.append(("ffmpeg", "ico-mask-cut.ico", ["ffmpeg", "-v", "quiet", "-i", "ico-mask-cut.ico", "-frames:v",
                                                  "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"]))
for program, file, command in others:
    if subprocess.run(command, capture_output=True).stdout != open(file + ".want", "rb").read():
        print(f"FAIL: {program} reads {file} otherwise than written beside it")
        fail = True
sys.exit(1 if fail else 0)
PY
    fail=$?
    [[ $part == all && $fail == 0 ]] || exit $fail
    rm -rf "$work"
    trap - EXIT
fi

# ---- the editor: a BMP inserted whose indexes pass its table -------------------------------------------------
source "$HERE/lib/editor_check.sh"
editor_begin "$BUILD_ARG" tesseract
cp "$HERE/../data/editor/disposal.gif" "$W/open.gif"
(cd "$W" && python3 "$HERE/lib/reader_edges.py") || editor_fail "the pictures were not written"

editor_untitled
editor_open "$W/open.gif"
editor_key ctrl+i
editor_file_dialog "$W/bmp-index-beyond.bmp"
editor_box_reads Warning "is damaged" "beyond the colour table"
editor_dialog_key Return
editor_wait_gone "$EDITOR_DIALOG"
# The picture is inserted as far as it could be read: the palette question follows.
editor_wait_window "Palettes"
editor_dialog_key alt+d Return
editor_wait_gone "$EDITOR_DIALOG"

# A metafile whose records take more work than a drawing may do (100 fills of its 256 x 256 picture, where
# 50 are allowed) is inserted as far as it was drawn, and a box says so.
python3 - "$W/drawn-in-part.emf" <<'PY' || editor_fail "the metafile was not written"
import struct, sys
side, n = 256, 100
frame, mm = round(side * 2540 / 96), round(side * 25.4 / 96)
body = struct.pack('<II4i', 43, 24, -10, -10, side + 10, side + 10) * n + struct.pack('<IIIII', 14, 20, 0, 16, 20)
header = struct.pack('<II4i4iIIIIHHIII2i2i', 1, 88, 0, 0, side - 1, side - 1, 0, 0, frame, frame, 0x464D4520,
                     0x10000, 88 + len(body), n + 2, 1, 0, 0, 0, 0, side, side, mm, mm)
open(sys.argv[1], 'wb').write(header + body)
PY
editor_key ctrl+i
editor_file_dialog "$W/drawn-in-part.emf"
editor_box_reads Warning "is drawn in part" "as far as it was drawn"
editor_dialog_key Return
editor_wait_gone "$EDITOR_DIALOG"
# The picture is larger than the animation's screen: the size question follows.
editor_wait_window "Frame Size Difference"
editor_dialog_key alt+t Return
editor_wait_gone "$EDITOR_DIALOG"
editor_quit_unsaved
echo "editor: the inserted BMP's damage and the metafile drawn in part were said in boxes"
