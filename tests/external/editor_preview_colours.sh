#!/bin/bash
# A frame larger than the preview page is shown shrunk with its own colours, on a virtual X display driven with
# xdotool: ImageMagick makes a photo-like 899x699 GIF of 255 colours (seeded plasma) framed by a 12-pixel
# magenta border; it is opened with Ctrl+O. (Odd sides: no shown pixel's centre then falls halfway between two
# of the frame's, where two nearest-pixel shrinks may choose differently.) The page shows the frame shrunk to fit: the border's box in a grab
# gives the shown size WxH, and the pixels inside must equal ImageMagick's nearest-pixel shrink of the same
# frame (convert -sample WxH!) exactly (compare -metric AE 0). Combining the palette indices the shrunk
# pixels cover, instead of their colours, showed other entries of the palette (a posterised picture).
# File, Exit ends the program with status 0.
# $1 is the build folder.
# Budget: 60 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" compare
GIF=$W/photo.gif
convert -size 899x699 -seed 3 plasma:fractal -blur 0x1 +dither -colors 255 +antialias -fill magenta -stroke none \
    -draw "rectangle 0,0 898,11" -draw "rectangle 0,687 898,698" -draw "rectangle 0,0 11,698" \
    -draw "rectangle 887,0 898,698" "$GIF" || editor_fail "ImageMagick made no GIF"
[ "$(identify -format %k "$GIF")" -ge 200 ] || editor_fail "the fixture has too few colours"

editor_untitled
editor_open "$GIF"
read -r wx wy ww wh <<<"$(editor_geometry)"
# The border's box, within the main window's right half (the page): "W H X Y" on the screen.
border_box() {
    local box
    box=$(convert "$1" -crop "$((ww / 2))x$wh+$((wx + ww / 2))+$wy" +repage -alpha off -fill black \
        +opaque "rgb(255,0,255)" -fill white -opaque "rgb(255,0,255)" -trim -format "%w %h %X %Y" info: 2>/dev/null)
    read -r BW BH BX BY <<<"$box"
    BX=$((wx + ww / 2 + ${BX#+})) BY=$((wy + ${BY#+}))
    # Shrunk to the page, and a box of the frame's shape.
    [ -n "$BH" ] && [ "$BW" -ge 100 ] && [ "$BW" -lt 899 ] && [ $(((BW * 699 - BH * 899) ** 2)) -le $((899 * 899)) ]
}
wait_for_grab "$W/shown.png" 20 border_box "$W/shown.png" ||
    editor_fail "the preview page shows no shrunk frame with its magenta border (box: ${BW:-} ${BH:-})"
echo "shown at ${BW}x$BH+$BX+$BY"
convert "$W/shown.png" -crop "${BW}x$BH+$BX+$BY" +repage "$W/page.png"
convert "$GIF" -sample "${BW}x$BH!" "$W/expected.png"
ae=$(compare -metric AE "$W/page.png" "$W/expected.png" null: 2>&1)
if [ "$ae" != 0 ]; then
    editor_keep "$W/page.png" editor_preview_colours-shown.png
    editor_keep "$W/expected.png" editor_preview_colours-expected.png
    editor_fail "the shrunk frame differs from ImageMagick's nearest-pixel shrink in $ae of $((BW * BH)) pixels"
fi
editor_quit
echo "editor preview colours: the shrunk frame equals convert -sample ${BW}x$BH!"
