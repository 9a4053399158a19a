#!/bin/bash
# Pictures with see-through parts each show themselves alone in a new animation, on a virtual X display driven
# with xdotool: ImageMagick makes two 100x100 PNGs on alpha 0, a red bar at 5-45 and a blue bar at 55-95, and an
# opaque one, named p1 to p3 (Qt's dialog may hand the names back sorted); Ctrl+N, Next, Alt+A and in Qt's file
# dialog the three pictures, Next, Finish; the palette question is answered with "Make this the Default" ticked
# (Alt+D, Return). Ctrl+S and a path save it; File, Exit ends the program with status 0. gifsicle --info must
# read 3 images; ImageMagick's coalesced frames, flattened on magenta, must equal the pictures each flattened
# alone (compare -metric AE 0: the editor once left the first bar on the screen under the second).
# $1 is the build folder.
# Budget: 90 s
set -u
source "$(dirname "$0")/lib/editor_check.sh"
editor_begin "${1:-}" gifsicle compare
mkdir -p "$W/pictures"
convert -size 100x100 xc:none -fill red -draw "rectangle 5,5 45,95" PNG32:"$W/pictures/p1.png" &&
    convert -size 100x100 xc:none -fill blue -draw "rectangle 55,5 95,95" PNG32:"$W/pictures/p2.png" &&
    convert -size 100x100 xc:yellow -fill green -draw "rectangle 20,20 79,79" "$W/pictures/p3.png" ||
    editor_fail "the fixtures were not made"

editor_untitled
editor_new_wizard "$W/pictures/" '"p1.png" "p2.png" "p3.png"'
editor_key ctrl+s
editor_file_dialog "$W/new.gif"
editor_wait_title "$TITLE - $W/new.gif"
editor_quit

gifsicle --info "$W/new.gif" >"$W/new.info" 2>&1 || editor_fail "gifsicle cannot read the saved file"
grep -q "new.gif 3 images" "$W/new.info" || editor_fail "the saved file has not 3 images: $(head -n 1 "$W/new.info")"
# seen FILE OUT: the picture with alpha above 0 made whole, flattened on magenta.
seen() {
    convert "$1" -alpha on -channel A -threshold 0 +channel -background magenta -flatten PNG24:"$2"
}
convert "$W/new.gif" -coalesce "$W/shown-%d.png" || editor_fail "ImageMagick cannot coalesce the saved file"
i=0
for picture in p1 p2 p3; do
    seen "$W/pictures/$picture.png" "$W/want-$i.png" && seen "$W/shown-$i.png" "$W/got-$i.png" ||
        editor_fail "ImageMagick cannot flatten frame $((i + 1))"
    ae=$(compare -metric AE "$W/want-$i.png" "$W/got-$i.png" null: 2>&1)
    [ "$ae" = 0 ] || { editor_keep "$W/got-$i.png" editor_new_seethrough-$i.png; editor_fail "frame $((i + 1)) shows $ae pixels other than $picture.png"; }
    i=$((i + 1))
done
echo "editor new see-through: every picture shows itself alone"
