#!/bin/bash
# Pictures inserted between frames leave the later frames drawn as they were, on a virtual X display driven
# with xdotool: gifsicle makes 7 frames, a 160x120 background and then 40x30 boxes moving across it, each drawn
# over the frames before it (disposal none; each frame has a control block of its own, as ImageMagick reads a
# frame without one with the block of the frame before it). Ctrl+O opens it, Home selects row 1,
# Ctrl+I inserts two 160x120 PNGs made by ImageMagick in one go, one with see-through parts (two bars on alpha
# 0) and an opaque one, and the palette question is answered with "Make this the Default" ticked (Alt+D,
# Return); the panel must read "Previous" (tesseract) for the selected new frame. File, Save As writes a copy
# and File, Exit ends the program with status 0. gifsicle --info must read 9 images, the two new ones
# as frames 2 and 3 with "disposal previous" and the see-through one with a transparent colour. ImageMagick's
# coalesced frames must be: frame 1 the original's, frame 2 the see-through picture over it, frame 3 the
# opaque picture, frames 4 to 9 the original's frames 2 to 7 (compare -metric AE 0; the editor
# once gave the pictures "disposal background", or none to the see-through one, and every later frame showed
# a hole of 15,000 pixels or more, or the bars under it).
# $1 is the build folder.
# Beside a -j 40 build of the project it used up to 39 s of processor time (every process a check starts costs
# three to four times its quiet price there): the budget leaves a third or more to spare.
# Budget: 90 s
set -u
source "$(dirname "$0")/lib/editor_check.sh"
editor_begin "${1:-}" gifsicle compare tesseract

boxes=()
for i in 0 1 2 3 4 5; do
    boxes+=(--position $((i * 22)),$((10 + i * 15)) "$W/box$((i % 3)).gif")
done
convert -size 160x120 xc:skyblue -fill white -draw "rectangle 0,60 159,119" "$W/bg.gif" &&
    convert -size 40x30 xc:orange "$W/box0.gif" && convert -size 40x30 xc:green "$W/box1.gif" &&
    convert -size 40x30 xc:purple "$W/box2.gif" &&
    gifsicle -d 20 --disposal=none --loopcount=forever "$W/bg.gif" "${boxes[@]}" >"$W/sprites.gif" &&
    convert -size 160x120 xc:navy -fill yellow -draw "rectangle 30,20 129,99" "$W/opaque.png" &&
    convert -size 160x120 xc:none -fill red -draw "rectangle 10,5 49,114" -fill blue -draw "rectangle 110,5 149,114" \
        PNG32:"$W/bars.png" || editor_fail "the fixtures were not made"
convert "$W/sprites.gif" -coalesce "$W/o-%d.png" || editor_fail "ImageMagick cannot coalesce the fixture"
[ -f "$W/o-6.png" ] || editor_fail "the fixture has not 7 frames"

editor_untitled
editor_open "$W/sprites.gif"
editor_key Home
editor_key ctrl+i
editor_file_dialog_entries "$W/" '"bars.png" "opaque.png"'
editor_wait_window "Palettes"
editor_dialog_key alt+d Return
editor_wait_gone "$EDITOR_DIALOG"
# The panel, in the right half of the window: its words read scattered.
read -r wx wy ww wh <<<"$(editor_geometry)"
EDITOR_TEXT_PSM=11 wait_until 20 editor_text_read_in "$((wx + ww / 2)) $wy $((ww / 2)) $((wh * 3 / 5))" Previous ||
    editor_fail "the panel does not show the disposal Previous"
editor_key alt+f
editor_key a
editor_file_dialog "$W/saved.gif"
editor_wait_title "$TITLE - $W/saved.gif"
editor_quit

gifsicle --info "$W/saved.gif" >"$W/saved.info" 2>&1 || editor_fail "gifsicle cannot read the copy"
grep -q "saved.gif 9 images" "$W/saved.info" || editor_fail "the copy has not 9 images: $(head -n 1 "$W/saved.info")"
convert "$W/saved.gif" -coalesce "$W/s-%d.png" &&
    cp "$W/o-0.png" "$W/want-0.png" && convert "$W/o-0.png" "$W/bars.png" -composite "$W/want-1.png" &&
    convert "$W/opaque.png" "$W/want-2.png" || editor_fail "ImageMagick cannot make the frames"
for i in 1 2 3 4 5 6; do
    cp "$W/o-$i.png" "$W/want-$((i + 2)).png"
done
for i in 0 1 2 3 4 5 6 7 8; do
    ae=$(compare -metric AE "$W/want-$i.png" "$W/s-$i.png" null: 2>&1)
    [ "$ae" = 0 ] || editor_fail "coalesced frame $((i + 1)) of the copy differs from what it must show in $ae pixels"
done
# frame_info N: what gifsicle says of image #N, on one line.
frame_info() {
    awk -v n="#$1" '/^  \+ image #/ { on = ($3 == n) } on' "$W/saved.info" | tr -s ' \n' ' '
}
for n in 1 2; do
    frame_info "$n" | grep -q "disposal previous" || editor_fail "new frame $((n + 1)) reads: $(frame_info "$n")"
done
frame_info 1 | grep -q "transparent" || editor_fail "the see-through picture has no transparent colour: $(frame_info 1)"
echo "editor insert between: the pictures show themselves and the later frames are drawn as they were"
