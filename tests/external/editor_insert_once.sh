#!/bin/bash
# A picture inserted at the end of an animation that plays once keeps it playing once, on a virtual X display
# driven with xdotool: gifsicle makes a file without a loop block (a 160x120 background and two 60x30 boxes
# placed by --position), Ctrl+O opens it, End selects the last row, Ctrl+I inserts a 160x120 PNG made by
# ImageMagick, the palette question is answered with "Make this the Default" ticked (Alt+D, Return), and File,
# Save As writes a copy. gifsicle --info of the copy must read no loop block (the editor once wrote "loop
# forever" while its panel still said "Play 1 Time(s)"), 4 images, the new one last with "disposal background";
# ImageMagick's coalesced frames 1 to 3 must equal the original's and frame 4 the picture (compare -metric AE
# 0). File, Exit ends the program with status 0.
# $1 is the build folder.
# Budget: 60 s
set -u
source "$(dirname "$0")/lib/editor_check.sh"
editor_begin "${1:-}" gifsicle compare

convert -size 160x120 xc:skyblue -fill white -draw "rectangle 0,60 159,119" "$W/bg.gif" &&
    convert -size 60x30 xc:orange "$W/orange.gif" &&
    gifsicle "$W/bg.gif" --position 20,20 "$W/orange.gif" --position 100,50 "$W/orange.gif" >"$W/once.gif" &&
    convert -size 160x120 xc:navy -fill yellow -draw "rectangle 30,20 129,99" "$W/picture.png" ||
    editor_fail "the fixtures were not made"
gifsicle --info "$W/once.gif" | grep -q "loop" && editor_fail "the fixture has a loop block"

editor_untitled
editor_open "$W/once.gif"
editor_key End
editor_key ctrl+i
editor_file_dialog "$W/picture.png"
editor_wait_window "Palettes"
editor_dialog_key alt+d Return
editor_wait_gone "$EDITOR_DIALOG"
editor_key alt+f
editor_key a
editor_file_dialog "$W/saved.gif"
editor_wait_title "$TITLE - $W/saved.gif"
editor_quit

gifsicle --info "$W/saved.gif" >"$W/saved.info" 2>&1 || editor_fail "gifsicle cannot read the copy"
grep -q "saved.gif 4 images" "$W/saved.info" || editor_fail "the copy has not 4 images: $(head -n 1 "$W/saved.info")"
if grep -q "loop" "$W/saved.info"; then
    editor_fail "the copy no longer plays once: $(grep loop "$W/saved.info" | tr -s ' ')"
fi
awk '/^  \+ image #3/ { on = 1 } on' "$W/saved.info" | grep -q "disposal background" ||
    editor_fail "the new last frame does not clear its area: $(awk '/^  \+ image #3/ { on = 1 } on' "$W/saved.info" | tr -s ' \n' ' ')"
convert "$W/once.gif" -coalesce "$W/o-%d.png" && convert "$W/saved.gif" -coalesce "$W/s-%d.png" &&
    convert "$W/picture.png" "$W/want-3.png" || editor_fail "ImageMagick cannot coalesce the files"
for i in 0 1 2; do
    cp "$W/o-$i.png" "$W/want-$i.png"
done
for i in 0 1 2 3; do
    ae=$(compare -metric AE "$W/want-$i.png" "$W/s-$i.png" null: 2>&1)
    [ "$ae" = 0 ] || editor_fail "coalesced frame $((i + 1)) of the copy differs from what it must show in $ae pixels"
done
echo "editor insert once: the copy plays once, its frames as they were and the picture last"
