#!/bin/bash
# The new-animation wizard makes no holes in pictures that have none, on a virtual X display driven with
# xdotool: Ctrl+N, Next, Alt+A and in Qt's file dialog tests/data/editor/ins.jpg (black text on a gradient)
# and an opaque GIF of the same size made by ImageMagick (a black square on white), Next, Finish; the palette
# question is answered with "Make this the Default" ticked (Alt+D, Return). Ctrl+S and a path save it; the
# program ends with status 0 (Alt+F, X). gifsicle --info must show no transparent colour; ImageMagick's
# coalesced frames must equal the saved frames themselves with any transparency taken away (the picture the
# file holds, shown whole: the wizard once made colour 0 of every frame transparent, so the JPEG's black text
# showed the frame before it) and the GIF's frame must equal the GIF (compare -metric AE 0).
# $1 is the build folder.
# Budget: 90 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
DATA=$(cd "$HERE/../data/editor" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" gifsicle compare
mkdir -p "$W/pictures"
cp "$DATA/ins.jpg" "$W/pictures/ins.jpg"
convert -size 160x120 xc:white -fill black -draw "rectangle 40,30 119,89" "$W/pictures/logo.gif" ||
    editor_fail "ImageMagick made no GIF"

editor_untitled
editor_new_wizard "$W/pictures/" '"ins.jpg" "logo.gif"'

editor_key ctrl+s
editor_file_dialog "$W/new.gif"
editor_wait_title "$TITLE - $W/new.gif"
wait_until 15 test -s "$W/new.gif" || editor_fail "Ctrl+S wrote nothing"
editor_key alt+f
editor_key x
editor_wait_exit 20 || editor_fail "Alt+F, X did not end the program"
[ "$EDITOR_STATUS" = 0 ] || editor_fail "the program ended with status $EDITOR_STATUS"

gifsicle --info "$W/new.gif" | tee "$W/new.info" | grep -q " 2 images" || editor_fail "the saved file has not 2 frames"
if grep -q "transparent" "$W/new.info"; then
    cat "$W/new.info"
    editor_fail "the saved frames have a transparent colour"
fi
convert "$W/new.gif" -coalesce "$W/shown-%d.png" &&
    convert "$W/new.gif" +repage -alpha off "$W/held-%d.png" || editor_fail "ImageMagick cannot read the saved file"
for i in 0 1; do
    ae=$(compare -metric AE "$W/held-$i.png" "$W/shown-$i.png" null: 2>&1)
    [ "$ae" = 0 ] || editor_fail "frame $i shows $ae pixels other than its own picture"
done
ae=$(compare -metric AE "$W/pictures/logo.gif" "$W/shown-1.png" null: 2>&1)
[ "$ae" = 0 ] || editor_fail "frame 2 differs from the GIF in $ae pixels"
echo "editor new animation: the pictures were kept whole"
