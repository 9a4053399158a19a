#!/bin/bash
# Inserting an animated GIF into the editor on a virtual X display, driven with xdotool: a 4-frame animation
# made by gifsicle (a 200 x 150 gradient, then three shapes at their own places with their own disposals,
# looping) is opened with Ctrl+O; Ctrl+I and the path of a 4-frame animation made by ImageMagick (the same
# gradient, then three transparent shapes at +20+20, +80+50 and +140+90, 0.30 s each, disposal none) ask the
# palette question once for the whole animation (Return), and Ctrl+S saves. gifsicle --info shows 8 frames:
# the inserted ones after the last old frame, each at its own place and size with its delay, disposal and
# transparency as in the inserted file; ImageMagick's coalesced frames 5 to 8 equal the inserted file's
# coalesced frames (compare -metric AE 0).
# $1 is the build folder.
# Budget: 60 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" gifsicle compare

convert -size 200x150 gradient:skyblue-white "$W/bg.gif" &&
    convert -size 40x40 xc:none -fill red -draw "circle 20,20 20,38" "$W/red.gif" &&
    convert -size 40x40 xc:none -fill lime -draw "rectangle 4,4 36,36" "$W/green.gif" &&
    convert -size 40x40 xc:none -fill blue -draw "polygon 20,2 38,38 2,38" "$W/blue.gif" &&
    gifsicle --loopcount=forever -d 50 --disposal=none "$W/bg.gif" -d 40 --disposal=background \
        --position 10,10 "$W/red.gif" --disposal=previous --position 60,40 "$W/green.gif" --disposal=none \
        --position 120,80 "$W/blue.gif" -o "$W/disposal.gif" &&
    convert -delay 30 -loop 3 -dispose none "$W/bg.gif" -page +20+20 "$W/red.gif" -page +80+50 "$W/green.gif" \
        -page +140+90 "$W/blue.gif" "$W/localpal.gif" || editor_fail "the fixtures were not made"

# Per frame of a gifsicle --info listing: "WxH at X,Y|disposal|delay|transparent or opaque".
info_frames() {
    gifsicle --info "$1" | awk '
        /^  \+ image #/ { if (n) print geo "|" d "|" dl "|" t; n++; geo = $4 " at " ($5 == "at" ? $6 : "0,0"); d = "none"; t = "opaque"; dl = "0s" }
        /disposal|delay/ { for (i = 1; i <= NF; i++) { if ($i == "disposal") d = $(i + 1); if ($i == "delay") dl = $(i + 1) } }
        /transparent/ { t = "transparent" }
        END { if (n) print geo "|" d "|" dl "|" t }'
}
info_frames "$W/localpal.gif" >"$W/expected.txt"
[ "$(wc -l <"$W/expected.txt")" = 4 ] || editor_fail "localpal.gif has not 4 frames"

editor_untitled
editor_open "$W/disposal.gif"

editor_key ctrl+i
editor_file_dialog "$W/localpal.gif"
editor_wait_window "Palettes"
editor_dialog_key Return
editor_wait_gone "$EDITOR_DIALOG"
# One question for the whole animation: no second one comes.
! wait_never 3 editor_any_shown Palettes ||
    editor_fail "the palette question came again"

before=$(stat -c %Y.%s "$W/disposal.gif")
editor_key ctrl+s
wait_until 10 eval '[ "$(stat -c %Y.%s "$W/disposal.gif")" != "$before" ]'
[ "$(stat -c %Y.%s "$W/disposal.gif")" != "$before" ] || editor_fail "Ctrl+S wrote nothing"
editor_key alt+F4
editor_wait_exit 20 || editor_fail "the editor did not end after Alt+F4"
[ "$EDITOR_STATUS" = 0 ] || editor_fail "the editor ended with status $EDITOR_STATUS"

info_frames "$W/disposal.gif" >"$W/saved.txt"
[ "$(wc -l <"$W/saved.txt")" = 8 ] || editor_fail "not 8 frames: $(tr '\n' ' ' <"$W/saved.txt")"
tail -n 4 "$W/saved.txt" >"$W/inserted.txt"
diff "$W/expected.txt" "$W/inserted.txt" >"$W/diff.txt" ||
    editor_fail "the inserted frames differ from localpal.gif's (expected < > saved): $(tr '\n' ' ' <"$W/diff.txt")"
convert "$W/localpal.gif" -coalesce "$W/want-%d.png" && convert "$W/disposal.gif" -coalesce "$W/got-%d.png" ||
    editor_fail "ImageMagick cannot coalesce the files"
for i in 0 1 2 3; do
    ae=$(compare -metric AE "$W/want-$i.png" "$W/got-$((i + 4)).png" null: 2>&1)
    [ "$ae" = 0 ] || editor_fail "saved frame $((i + 5)) differs from localpal.gif's frame $((i + 1)) in $ae pixels"
done
echo "editor insert animation: the inserted frames keep their places, delays, disposals and transparency"
