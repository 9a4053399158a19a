#!/bin/bash
# The form demo shows a WMF (shapes.wmf of lib/metafile_fixtures.py) in its image on a virtual X display, and
# the screen must show the picture's colours where its geometry puts them. (metafile_render.sh checks the
# same files rendered off screen.)
# $1 is the build folder.
# Budget: 60 s
set -u
BUILD=$(cd "${1:?build folder}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
DEMO=$BUILD/tools/formdemo
source "$HERE/lib/xvfb.sh"
xvfb_need
for tool in python3 import convert; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x "$DEMO" ] || { echo "missing $DEMO: build the target tool_formdemo"; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-metafile-screen.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
python3 "$HERE/lib/metafile_fixtures.py" || { echo "FAIL: the fixtures could not be written"; exit 1; }
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
xvfb_start 800x600x24 || { echo "FAIL: no X server"; exit 1; }
source "$HERE/lib/pixels.sh"
source "$HERE/lib/wait.sh"

"$DEMO" --seconds 600 --picture "$WORK/shapes.wmf" >demo.out 2>demo.err &
pid=$!
wait_until 20 grep -q '^ready' demo.out
read -r ix iy < <(sed -n 's/^image \([0-9]*\),\([0-9]*\) .*/\1 \2/p' demo.out)
# The image is 96 x 96: the picture's top-left part shows (its red rectangle, a corner mark and the start of
# the thick cyan line); where it draws nothing the panel shows through. The screen is grabbed until it does.
drawn() {
    { read -r red; read -r mark; read -r cyan; } < <(pixels screen.png \
        $((ix + 50)),$((iy + 40)) $((ix + 3)),$((iy + 3)) $((ix + 93)),$((iy + 75)))
    [ "$red" = "255,0,0" ] && [ "$mark" = "0,0,0" ] && [ "$cyan" = "0,255,255" ]
}
shown=no
[ -n "${ix:-}" ] && wait_for_grab screen.png 20 drawn && shown=yes
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
[ -n "${METAFILE_SCREENSHOT:-}" ] && cp screen.png "$METAFILE_SCREENSHOT"
if [ $shown = yes ]; then
    echo "the form demo shows shapes.wmf in its image at $ix,$iy"
    exit 0
fi
echo "FAIL: the form demo's image at ${ix:-?},${iy:-?} shows ${red:-nothing}, ${mark:-nothing}, ${cyan:-nothing}"
cat demo.out demo.err
exit 1
