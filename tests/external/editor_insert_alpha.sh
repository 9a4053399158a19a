#!/bin/bash
# Pictures with see-through parts inserted into the editor on a virtual X display, driven with xdotool: into
# an opened opaque 160x120 GIF, Ctrl+I inserts an RGBA PNG made by ImageMagick (a red disc, a half-transparent
# blue square, the rest alpha 0) and then a GIF of one frame at +30+20 with a transparent colour; the palette
# questions are answered with "Make this the Default" ticked (Alt+D, Return), Ctrl+S saves and File, Exit ends
# the program with status 0. gifsicle --info must show a transparent colour on the two new frames; each new
# frame, read alone by ImageMagick, must be see-through exactly where the picture is (alpha 0, or outside the
# GIF's frame) and show every other pixel of the picture opaque in its own colour (compare -metric AE 0; a GIF
# has no partial transparency, so the half-transparent square is opaque blue).
# $1 is the build folder.
# Budget: 90 s
set -u
source "$(dirname "$0")/lib/editor_check.sh"
editor_begin "${1:-}" gifsicle compare

convert -size 160x120 gradient:skyblue-white "$W/bg.gif" &&
    convert -size 160x120 xc:none +antialias -fill red -draw 'circle 80,60 80,110' -fill 'rgba(0,0,255,0.5)' \
        -draw 'rectangle 0,0 39,29' PNG32:"$W/alpha.png" &&
    convert -size 60x40 xc:none +antialias -fill lime -draw 'rectangle 5,5 54,34' -repage 160x120+30+20 \
        "$W/one.gif" || editor_fail "the fixtures were not made"

editor_untitled
editor_open "$W/bg.gif"
for picture in alpha.png one.gif; do
    editor_key ctrl+i
    editor_file_dialog "$W/$picture"
    # The question comes until its answer is made the default.
    [ "$picture" = alpha.png ] && { editor_wait_window "Palettes"; editor_dialog_key alt+d Return; editor_wait_gone "$EDITOR_DIALOG"; }
done
editor_key ctrl+s
three_saved() { [ "$(gifsicle --info "$W/bg.gif" 2>/dev/null | grep -c '^  + image')" = 3 ]; }
wait_until 15 three_saved || editor_fail "Ctrl+S did not save three frames"
editor_quit

info=$(gifsicle --info "$W/bg.gif")
for n in 1 2; do
    awk -v n="$n" '/^  \+ image/ { on = ($3 == "#" n) } on' <<<"$info" | grep -q transparent ||
        { echo "$info"; editor_fail "the new frame $n has no transparent colour"; }
done
# seen FILE OUT: alpha above 0 made whole, the rest magenta.
seen() {
    convert "$1" -alpha on -channel A -threshold 0 +channel -background magenta -flatten PNG24:"$2"
}
gifsicle "$W/bg.gif" '#1' -o "$W/got-png.gif" && gifsicle "$W/bg.gif" '#2' -o "$W/got-gif.gif" &&
    seen "$W/alpha.png" "$W/want-png.png" && seen "$W/got-png.gif" "$W/got-png.png" &&
    convert "$W/one.gif" -coalesce "$W/one-whole.png" && seen "$W/one-whole.png" "$W/want-gif.png" &&
    convert "$W/got-gif.gif" -coalesce "$W/got-gif-whole.png" && seen "$W/got-gif-whole.png" "$W/got-gif.png" ||
    editor_fail "ImageMagick or gifsicle cannot read the saved file"
for kind in png gif; do
    ae=$(compare -metric AE "$W/want-$kind.png" "$W/got-$kind.png" null: 2>&1)
    [ "$ae" = 0 ] || { editor_keep "$W/got-$kind.png" editor_insert_alpha-$kind.png; editor_fail "the inserted $kind differs in $ae pixels"; }
done
echo "editor insert alpha: the pictures' see-through parts are the frames' transparent colour"
