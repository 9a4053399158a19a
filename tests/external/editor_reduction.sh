#!/bin/bash
# New frames from true-colour pictures against ImageMagick's reduction: a 32 x 32 PNG of grey-ish colours (a
# diagonal grey ramp with small tints, about a thousand colours, written by python3) and a 320 x 240 PNG of a
# gradient with white text (ImageMagick, DejaVu Sans). test_app's External.ImageFilesBecomeFrames test (run with
# LOOMWICK_APP_EXTERNAL_DIR) reads each through the editor's picture road and adds it as a frame with the
# palette settings "local palette, 256 colours, nearest colour", and saves the GIF; the frame's error against the
# picture (compare -metric RMSE) must stay within 1.5 times ImageMagick's own reduction's (convert +dither -colors
# 255). The image component's 256-colour reduction, which the pictures went through before, kept about a
# hundred of the gradient's colours (error four times ImageMagick's).
# $1 is the build folder. Exits 77 when a tool is missing.
# Budget: 30 s
set -u
build=$(cd "${1:?usage: editor_reduction.sh BUILD_DIR}" 2>/dev/null && pwd) || { echo "skipped: no build folder $1"; exit 77; }
program=$build/tests/test_app
for tool in python3 convert compare identify fc-match awk; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[[ -x $program ]] || { echo "skipped: $program is not built"; exit 77; }
font=$(fc-match -f '%{file}' 'DejaVu Sans')
[[ -f $font ]] || { echo "skipped: no DejaVu Sans"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-reduction-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

python3 - <<'PY' || { echo "FAIL: python3 made no picture"; exit 1; }
w = h = 32
rows = []
for y in range(h):
    for x in range(w):
        v = int(40 + 170 * (x + y) / (w + h - 2))
        tint = (((x * 7 + y * 3) % 5) - 2, ((x * 3 + y * 5) % 3) - 1, ((x + y * 7) % 4) - 1)
        rows.append(bytes(min(255, max(0, v + t)) for t in tint))
open("faces.ppm", "wb").write(b"P6\n%d %d\n255\n" % (w, h) + b"".join(rows))
PY
convert faces.ppm -type TrueColor PNG24:faces.png &&
    convert -size 320x240 gradient:navy-orange -font "$font" -pointsize 30 -fill white \
        -annotate +20+130 'Loomwick 256 colours' -type TrueColor PNG24:text.png ||
    { echo "FAIL: ImageMagick made no picture"; exit 1; }
printf 'faces.png\ntext.png\n' >images.txt

if ! LOOMWICK_APP_EXTERNAL_DIR=$work "$program" --gtest_filter='External.ImageFilesBecomeFrames' >test.log 2>&1 ||
    grep -q "SKIPPED" test.log; then
    echo "FAIL: test_app's External.ImageFilesBecomeFrames test failed"
    cat test.log
    exit 1
fi

# rmse A B: compare's normalised root mean square error (it prints "absolute (normalised)" on stderr).
rmse() {
    compare -metric RMSE "$1" "$2" null: 2>&1 | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p'
}
fail=0
for name in faces text; do
    convert "$name.png" +dither -colors 255 "im-$name.png" || { echo "FAIL: ImageMagick did not reduce $name"; exit 1; }
    theirs=$(rmse "$name.png" "im-$name.png")
    ours=$(rmse "$name.png" "$name.png.gif[0]")
    [[ -n $theirs && -n $ours ]] || { echo "FAIL: no error read for $name"; exit 1; }
    echo "$name: $(identify -format '%k' "$name.png") colours; the frame $(identify -format '%k' "$name.png.gif[0]") colours," \
        "error $ours; ImageMagick $(identify -format '%k' "im-$name.png") colours, error $theirs"
    if ! awk -v a="$ours" -v b="$theirs" 'BEGIN { exit !(a <= 1.5 * b) }'; then
        echo "FAIL: $name: the frame's error $ours is above 1.5 times ImageMagick's $theirs"
        fail=1
    fi
done
[[ $fail == 0 ]] && echo "editor reduction: within 1.5 times ImageMagick's error"
exit $fail
