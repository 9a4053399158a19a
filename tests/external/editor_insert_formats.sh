#!/bin/bash
# Pictures of formats other than GIF, JPEG and BMP can be chosen in the new-animation wizard and in Insert
# Frame, on a virtual X display driven with xdotool; the fixtures are ImageMagick's, each 80x60.
# Part "wizard": Ctrl+N, Next, Alt+A and in Qt's file dialog the typed names "pic.png" and "pic.tga", Next,
# Finish, the palette question answered with "Make this the Default" ticked; Ctrl+S and a typed path save:
# gifsicle --info must count 2 frames of 80x60.
# Part "insert": a one-frame 80x60 GIF opened (Ctrl+O), Ctrl+I with the typed path of pic.tif (the palette
# question answered as above), and Ctrl+I with a text file named notes.xyz, which must bring a warning (never
# silence); Ctrl+S saves into the opened file: gifsicle --info must count 2 frames of 80x60.
# In both, ImageMagick must find each picture's own colours in one of the saved frames (compare -metric AE 0
# against the picture: the fixtures have few colours, kept exactly).
# Part "small": Ctrl+I with the first half of tests/data/metafile/libreoffice/shapes-e.emf, which must bring a
# box (read by the OCR program tesseract) saying that the file "is damaged" and "ends early", then the palette
# question as above; Ctrl+I with a PNG of one pixel that ImageMagick wrote, which must insert without a box (it
# was once refused as corrupt); Ctrl+S and a typed path save: gifsicle --info must count the metafile's frame
# and one of 1x1, whose colour ImageMagick must find exactly.
# Usage: editor_insert_formats.sh BUILD_DIR [PART] (CTest runs each part as an entry of its own; without a
# part the script runs them all).
# Budget: 90 s
# Parts: wizard insert small
set -u
build=${1:?usage: editor_insert_formats.sh BUILD_DIR [PART]}
part=${2:-}
if [ -z "$part" ]; then
    status=0
    for part in wizard insert small; do
        bash "$0" "$build" "$part" || status=1
    done
    exit $status
fi
case $part in
wizard | insert) ;;
small)
    source "$(dirname "$0")/lib/editor_check.sh"
    editor_begin "$build" gifsicle compare tesseract
    emf="$(dirname "$0")/../data/metafile/libreoffice/shapes-e.emf"
    head -c $(($(stat -c %s "$emf") / 2)) "$emf" >"$W/cut.emf" &&
        convert -size 1x1 'xc:#3366CC' -depth 8 -type TrueColor PNG24:"$W/one.png" ||
        editor_fail "the fixtures were not made"
    saved=$W/small.gif
    editor_untitled
    editor_key ctrl+i
    editor_file_dialog "$W/cut.emf"
    editor_box_reads Warning "is damaged" "ends early"
    editor_dialog_key Return
    editor_wait_gone "$EDITOR_DIALOG"
    editor_wait_window "Palettes"
    editor_dialog_key alt+d Return
    editor_wait_gone "$EDITOR_DIALOG"
    wait_for_still "$W/still.png" 20 || editor_fail "the editor did not settle after inserting cut.emf"
    editor_key ctrl+i
    editor_file_dialog "$W/one.png"
    ! wait_never 2 editor_box_shown || editor_fail "a window \"$EDITOR_BOX_NAME\" after inserting one.png"
    editor_key ctrl+s
    editor_file_dialog "$saved"
    two_saved() { [ "$(gifsicle --info "$saved" 2>/dev/null | grep -c '^  + image')" = 2 ]; }
    wait_until 15 two_saved || editor_fail "Ctrl+S did not save two frames"
    editor_quit
    info=$(gifsicle --info "$saved")
    grep -q '^  + image #1 1x1' <<<"$info" || { echo "$info"; editor_fail "the second frame is not 1x1"; }
    pixel=$(convert "${saved}[1]" +repage -alpha off -format '%[hex:p{0,0}]' info:) ||
        editor_fail "ImageMagick cannot read frame 1"
    [ "$pixel" = 3366CC ] || editor_fail "the frame of one pixel is #$pixel, not #3366CC"
    echo "editor insert formats (small): a metafile cut short inserted with its box, a PNG of one pixel inserted"
    exit 0
    ;;
*) echo "unknown part \"$part\" (wizard, insert or small)"; exit 1 ;;
esac
source "$(dirname "$0")/lib/editor_check.sh"
editor_begin "$build" gifsicle compare
mkdir -p "$W/pictures"
if [ "$part" = wizard ]; then
    # The TGA says that its rows start at the top: ImageMagick writes them so whatever origin it names, and
    # reads them back so (tga.png is what it shows), where the format (and netpbm's tgatoppm, as the editor)
    # takes a bottom-left origin's first row for the bottom one.
    convert -size 80x60 xc:white -fill red -draw 'rectangle 10,10 40,40' "$W/pictures/pic.png" &&
        convert -size 80x60 xc:yellow +antialias -fill blue -draw 'circle 40,30 40,50' -orient TopLeft \
            "$W/pictures/pic.tga" &&
        convert -size 80x60 xc:yellow +antialias -fill blue -draw 'circle 40,30 40,50' "$W/tga.png" ||
        editor_fail "the fixtures were not made"
    pictures=("$W/pictures/pic.png" "$W/tga.png")
    saved=$W/new.gif

    editor_untitled
    editor_new_wizard "$W/pictures/" '"pic.png" "pic.tga"'
    editor_key ctrl+s
    editor_file_dialog "$saved"
    editor_wait_title "$TITLE - $saved"
    wait_until 15 test -s "$saved" || editor_fail "Ctrl+S wrote nothing"
else
    convert -size 80x60 xc:white -fill blue -draw 'rectangle 20,10 60,50' "$W/base.gif" &&
        convert -size 80x60 xc:black -fill lime -draw 'rectangle 5,20 75,40' -compress None "$W/pictures/pic.tif" &&
        echo "not a picture" >"$W/pictures/notes.xyz" || editor_fail "the fixtures were not made"
    pictures=("$W/pictures/pic.tif")
    saved=$W/base.gif

    editor_untitled
    editor_open "$saved"
    editor_key ctrl+i
    editor_file_dialog "$W/pictures/pic.tif"
    editor_wait_window "Palettes"
    editor_dialog_key alt+d Return
    editor_wait_gone "$EDITOR_DIALOG"
    # The insert converts the picture behind a progress window, which takes keys sent meanwhile: the next
    # Ctrl+I waits until the screen has settled.
    wait_for_still "$W/still.png" 20 || editor_fail "the editor did not settle after inserting pic.tif"
    editor_key ctrl+i
    editor_file_dialog "$W/pictures/notes.xyz"
    editor_wait_window "Warning"
    editor_dialog_key Return
    editor_wait_gone "$EDITOR_DIALOG"
    editor_key ctrl+s
    two_saved() { [ "$(gifsicle --info "$saved" 2>/dev/null | grep -c '^  + image')" = 2 ]; }
    wait_until 15 two_saved || editor_fail "Ctrl+S did not save two frames"
fi
editor_quit

info=$(gifsicle --info "$saved")
[ "$(grep -c '^  + image #[0-9]* 80x60' <<<"$info")" = 2 ] || { echo "$info"; editor_fail "the saved file has not 2 frames of 80x60"; }
# Each picture is one of the frames, whole.
for picture in "${pictures[@]}"; do
    convert "$picture" -alpha off PNG24:"$W/want.png" || editor_fail "ImageMagick cannot read $picture"
    found=""
    for i in 0 1; do
        convert "${saved}[$i]" +repage -alpha off PNG24:"$W/frame.png" || editor_fail "ImageMagick cannot read frame $i"
        [ "$(compare -metric AE "$W/want.png" "$W/frame.png" null: 2>&1)" = 0 ] && found=$i
    done
    [ -n "$found" ] || editor_fail "no frame shows $(basename "$picture") exactly"
done
case $part in
wizard) echo "editor insert formats (wizard): PNG and TGA through the new-animation wizard" ;;
insert) echo "editor insert formats (insert): TIFF through Insert Frame, a text file refused with a warning" ;;
esac
