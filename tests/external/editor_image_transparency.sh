#!/bin/bash
# "Use Image Transparency" on frames read without a graphic control extension, on a virtual X display driven
# with xdotool. gifsicle puts a 160 x 120 sky-blue background, a 60 x 30 orange box at 20,20 and a 60 x 30
# green one at 100,50 (pictures made by ImageMagick) into one GIF: none of the three has a control extension
# (no delay, no disposal, no transparency), and sky blue is entry 0 of the file's table. Opened with Ctrl+O,
# the preview page shows frame 1: 19200 sky-blue pixels.
# (a) A click on the box's caption (read by the OCR program tesseract) ticks it: every frame's entry 0 becomes
#     see-through, frame 1's whole picture. The still preview must show that: no sky-blue pixel left (it once
#     kept showing the frame opaque). Ctrl+S: gifsicle --info must show the original's frames, each with
#     "transparent 0" and no delay or disposal (the box once gave every such frame a delay of 1.00 s), and
#     ImageMagick must read frame 1 as wholly transparent, as the preview showed it.
# (b) A second click there unticks it: the preview shows the 19200 sky-blue pixels again, and after Ctrl+S gifsicle
#     --info must show the original's frames (the delays of 1.00 s once stayed behind).
# File, Exit ends the program with status 0.
# $1 is the build folder.
# Budget: 90 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" gifsicle tesseract
SKY="rgb(135,206,235)"

convert -size 160x120 xc:skyblue "$W/bg.gif" && convert -size 60x30 xc:orange "$W/orange.gif" &&
    convert -size 60x30 xc:lime "$W/green.gif" || editor_fail "ImageMagick made no pictures"
gifsicle "$W/bg.gif" --position 20,20 "$W/orange.gif" --position 100,50 "$W/green.gif" >"$W/original.gif" ||
    editor_fail "gifsicle made no animation"
# No control extension (its introducer 21 F9) anywhere in the file; sky blue first in its table.
! od -An -tx1 -v "$W/original.gif" | tr -d ' \n' | grep -q 21f904 || editor_fail "the fixture has a control extension"
gifsicle --color-info "$W/original.gif" | grep -q "0: #87CEEB" || editor_fail "sky blue is not entry 0"
GIF=$W/anim.gif
cp "$W/original.gif" "$GIF"
# frames_of FILE: each frame's place, delay, disposal and transparency as gifsicle reads them.
frames_of() {
    gifsicle --info "$1" | grep -E "image #|disposal|delay|transparent"
}
frames_of "$W/original.gif" >"$W/original.info"

# save: Ctrl+S, then waits until the file has changed.
save() {
    local before
    before=$(editor_file_stamp "$GIF")
    editor_key ctrl+s
    wait_until 15 editor_file_changed "$GIF" "$before" || editor_fail "Ctrl+S wrote nothing"
}
# sky_count FILE: the sky-blue pixels of the grab in the lower right quarter of the main window, the preview
# page (above it, the transparent colour's swatch shows sky blue once the box is ticked).
sky_count() {
    local wx wy ww wh
    read -r wx wy ww wh <<<"$(editor_geometry)"
    wait_pixel_count "$1" "$SKY" "$((ww / 2))x$((wh / 2))+$((wx + ww / 2))+$((wy + wh / 2))"
}
sky_is() { [ "$(sky_count "$1")" = "$2" ]; }

editor_untitled
editor_open "$GIF"
wait_for_grab "$W/opened.png" 20 sky_is "$W/opened.png" 19200 ||
    editor_fail "the preview shows $(sky_count "$W/opened.png") sky-blue pixels after opening, not frame 1's 19200"

# (a) Ticked.
# The box's caption is read in the properties panel, the window's upper right quarter.
transparency_click() {
    local wx wy ww wh
    read -r wx wy ww wh <<<"$(editor_geometry)"
    editor_click_text_in "$((wx + ww / 2)) $wy $((ww / 2)) $((wh / 2))" Transparency
}
transparency_click
wait_for_grab "$W/ticked.png" 20 sky_is "$W/ticked.png" 0 || {
    editor_keep "$W/ticked.png" editor_image_transparency-ticked.png
    editor_fail "(a) the preview still shows $(sky_count "$W/ticked.png") sky-blue pixels of frame 1, which the file holds see-through"
}
save
sed 's/^\(  + image #.*\)$/\1 transparent 0/' "$W/original.info" >"$W/ticked.expected"
frames_of "$GIF" >"$W/ticked.info" || editor_fail "(a) gifsicle cannot read the saved file"
diff "$W/ticked.expected" "$W/ticked.info" ||
    editor_fail "(a) gifsicle --info differs from the original but for the transparency of every frame"
opaque=$(convert "$GIF[0]" -alpha extract -format '%[fx:int(mean*w*h+0.5)]' info:)
[ "$opaque" = 0 ] || editor_fail "(a) ImageMagick reads $opaque opaque pixels in frame 1, which the preview showed see-through"
echo "(a) ticked: the preview and the file hold frame 1 see-through, every frame keeps its timing"

# (b) Unticked: a click at the same place (the box's focus frame now hides the caption from the OCR program).
# shellcheck disable=SC2086 # "x y"
xdotool mousemove $EDITOR_TEXT_PLACE click 1
wait_for_grab "$W/unticked.png" 20 sky_is "$W/unticked.png" 19200 ||
    editor_fail "(b) the preview shows $(sky_count "$W/unticked.png") sky-blue pixels after unticking, not 19200"
save
frames_of "$GIF" >"$W/unticked.info" || editor_fail "(b) gifsicle cannot read the saved file"
diff "$W/original.info" "$W/unticked.info" || editor_fail "(b) gifsicle --info differs from the original after unticking"
echo "(b) unticked: the frames are the original's again"

editor_quit
echo "editor image transparency: the tick changes the transparency alone, and the preview shows it"
