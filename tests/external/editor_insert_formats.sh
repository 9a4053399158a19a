#!/bin/bash
# Pictures of formats other than GIF, JPEG and BMP can be chosen in the new-animation wizard and in Insert
# Frame, on a virtual X display driven with xdotool: Ctrl+N, Next, Alt+A and in Qt's file dialog the typed
# names "pic.png" and "pic.tga" (ImageMagick's, each 80x60), Next, Finish, the palette question answered with
# "Make this the Default" ticked; then Ctrl+I with the typed path of pic.tif, and Ctrl+I with a text file
# named notes.xyz, which must bring a warning (never silence). Ctrl+S saves: gifsicle --info must count 3
# frames of 80x60 and ImageMagick must find each picture's own colours in its frame (compare -metric AE 0
# against the picture: the fixtures have few colours, kept exactly).
# $1 is the build folder.
# Budget: 60 s
set -u
source "$(dirname "$0")/lib/editor_check.sh"
editor_begin "${1:-}" gifsicle compare
mkdir -p "$W/pictures"
convert -size 80x60 xc:white -fill red -draw 'rectangle 10,10 40,40' "$W/pictures/pic.png" &&
    convert -size 80x60 xc:yellow +antialias -fill blue -draw 'circle 40,30 40,50' -orient TopLeft \
        "$W/pictures/pic.tga" &&
    convert -size 80x60 xc:black -fill lime -draw 'rectangle 5,20 75,40' -compress None "$W/pictures/pic.tif" &&
    echo "not a picture" >"$W/pictures/notes.xyz" || editor_fail "the fixtures were not made"
# The TGA says that its rows start at the top: ImageMagick writes them so whatever origin it names, and reads
# them back so, where the format (and netpbm's tgatoppm, as the editor) takes a bottom-left origin's first row
# for the bottom one.
convert -size 80x60 xc:yellow +antialias -fill blue -draw 'circle 40,30 40,50' "$W/tga.png"

editor_untitled
editor_new_wizard "$W/pictures/" '"pic.png" "pic.tga"'

editor_key ctrl+i
editor_file_dialog "$W/pictures/pic.tif"
# The insert converts the picture behind a progress window, which takes keys sent meanwhile: the next
# Ctrl+I waits until the screen has settled.
wait_for_still "$W/still.png" 20 || editor_fail "the editor did not settle after inserting pic.tif"
editor_key ctrl+i
editor_file_dialog "$W/pictures/notes.xyz"
editor_wait_window "Warning"
editor_dialog_key Return
editor_wait_gone "$EDITOR_DIALOG"

editor_key ctrl+s
editor_file_dialog "$W/new.gif"
editor_wait_title "$TITLE - $W/new.gif"
wait_until 15 test -s "$W/new.gif" || editor_fail "Ctrl+S wrote nothing"
editor_quit

info=$(gifsicle --info "$W/new.gif")
[ "$(grep -c '^  + image #[0-9]* 80x60' <<<"$info")" = 3 ] || { echo "$info"; editor_fail "the saved file has not 3 frames of 80x60"; }
# Each picture is one of the frames, whole.
for picture in "$W/pictures/pic.png" "$W/pictures/pic.tif" "$W/tga.png"; do
    convert "$picture" -alpha off PNG24:"$W/want.png" || editor_fail "ImageMagick cannot read $picture"
    found=""
    for i in 0 1 2; do
        convert "$W/new.gif[$i]" +repage -alpha off PNG24:"$W/frame.png" || editor_fail "ImageMagick cannot read frame $i"
        [ "$(compare -metric AE "$W/want.png" "$W/frame.png" null: 2>&1)" = 0 ] && found=$i
    done
    [ -n "$found" ] || editor_fail "no frame shows $(basename "$picture") exactly"
done
echo "editor insert formats: PNG and TGA through the wizard, TIFF through Insert Frame, a text file refused with a warning"
