#!/usr/bin/env bash
# A GIF written by the imaging library hides only what the read left see-through. Two fixtures, read and
# written again by tools/ikconvert and tools/ikdecode:
# - a 16x8 GIF89a written by python3: an 8-colour table, one frame all index 0 (red) and a control extension
#   whose transparent index 7 (#D3DCDE) no pixel uses. The copy must carry no transparent colour (gifsicle
#   --info) and show every pixel opaque red (ImageMagick);
# - an animation ImageMagick optimised (-layers OptimizeTransparency): its second frame draws an opaque black
#   circle, and its transparent entry is black too. The copy of that frame must be see-through exactly where
#   ImageMagick reads the frame see-through and show every other pixel in its colour (compare -metric AE 0).
# Usage: gif_write_transparency.sh BUILD_DIR. Exits 77 when a tool is missing.
# Budget: 60 s
set -u

build=$(cd "${1:?usage: gif_write_transparency.sh BUILD_DIR}" && pwd)
for tool in gifsicle convert compare python3; do
    command -v $tool >/dev/null 2>&1 || { echo "skip: $tool is missing"; exit 77; }
done
for tool in ikconvert ikdecode; do
    [[ -x $build/tools/$tool ]] || { echo "skip: $build/tools/$tool is not built"; exit 77; }
done

lib=$(cd "$(dirname "$0")/lib" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-giftrans-XXXXXX")
[[ -n ${KEEP:-} ]] || trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0

# The frame: codes of code size 3 written by the plain LZW coder of lib/seethrough_gifs.py (a clear code first,
# no further clears: 128 pixels stay far below the table's 4096 entries).
LOOMWICK_LIB=$lib PYTHONDONTWRITEBYTECODE=1 python3 - <<'EOF'
import os, struct, sys
sys.path.insert(0, os.environ["LOOMWICK_LIB"])
from seethrough_gifs import lzw
table = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255), (255, 0, 255), (0, 0, 0),
         (0xD3, 0xDC, 0xDE)]
width, height, size = 16, 8, 3
data = lzw([0] * (width * height), size)
gif = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x82, 0, 0) + bytes(c for e in table for c in e)
gif += bytes([0x21, 0xF9, 4, 1, 0, 0, 7, 0])
gif += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0) + bytes([size])
gif += b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
open("red.gif", "wb").write(gif + b"\x00\x3B")
EOF
gifsicle --info red.gif | grep -q "transparent 7" || { echo "FAIL: gifsicle does not read red.gif as made"; exit 1; }
convert -size 100x80 -seed 5 plasma:fractal \( +clone -fill black -draw "circle 60,40 70,50" \
    -fill white -draw "rectangle 10,10 30,20" \) -set delay 10 -layers OptimizeTransparency anim.gif ||
    { echo "FAIL: ImageMagick made no animation"; exit 1; }

# seen FILE OUT: each pixel that is not wholly see-through in its own colour, the rest magenta.
seen() {
    convert "$1" -alpha on -channel A -threshold 0 +channel -background magenta -flatten PNG24:"$2"
}
seen "anim.gif[1]" want-anim.png
convert -size 16x8 xc:red PNG24:want-red.png

for tool in ikconvert ikdecode; do
    if [[ $tool == ikconvert ]]; then
        "$build/tools/ikconvert" red.gif "$tool-red.gif" && "$build/tools/ikconvert" -index 1 anim.gif "$tool-anim.gif"
    else
        "$build/tools/ikdecode" red.gif "$tool-red.gif" && "$build/tools/ikdecode" anim.gif "$tool-anim.gif" --index 1
    fi || { echo "FAIL: $tool did not write the copies"; fail=1; continue; }
    info=$(gifsicle --info "$tool-red.gif")
    if grep -q transparent <<<"$info"; then
        echo "FAIL: $tool: the copy of red.gif has a transparent colour, though no pixel was see-through:"
        echo "$info"
        fail=1
    fi
    for kind in red anim; do
        seen "$tool-$kind.gif" "got-$tool-$kind.png" || { echo "FAIL: ImageMagick cannot read $tool-$kind.gif"; fail=1; continue; }
        ae=$(compare -metric AE "want-$kind.png" "got-$tool-$kind.png" null: 2>&1)
        if [[ $ae == 0 ]]; then
            echo "$tool: the copy of $kind.gif is see-through where the read was, opaque in its colours elsewhere"
        else
            echo "FAIL: $tool: the copy of $kind.gif differs in $ae pixels (see-through or colour)"
            fail=1
        fi
    done
done
exit $fail
