#!/bin/bash
# The transparency controls change the transparency and nothing else, on a virtual X display driven with
# xdotool. tests/data/editor/localpal.gif: a 200 x 150 gradient, then a red circle, a green square and a blue
# triangle of 40 x 40, each with a table of its own (the shape and black) whose black is transparent, every
# frame drawn over the ones before it.
# (a) Opened with Ctrl+O, "Use Image Transparency" unticked (a click on its caption, found by the OCR program
#     tesseract) and Ctrl+S: the
#     file coalesced by ImageMagick must equal gifsicle --no-transparent's version of the original (the
#     shapes' black squares over the gradient), compare -metric AE 0. (The box once also gave every frame the
#     disposal Background, so frames 2 to 4 showed their shape alone on an empty screen.)
# (b) The original opened again, a click on row 2 (the second "b.gif" read from the top), Alt+C ("Select Color..."), a click on the red of the
#     picture in the "Transparent Color" box, Return (OK), Ctrl+S: frame 2's red becomes its transparent colour
#     and its black shows; the coalesced frames must equal ImageMagick's composition of the gradient with that
#     frame (black square, the gradient through the circle) and the green and blue frames over it. (The
#     picker once also gave the frame the disposal Background, leaving a hole in the frames after it.)
# gifsicle --info must show every frame's disposal as before. The program must end with status 0 (Alt+F, X).
# $1 is the build folder.
# Beside a -j 40 build of the project it used up to 40 s of processor time (every process a check starts costs
# three to four times its quiet price there): the budget leaves a third or more to spare.
# Budget: 120 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
DATA=$(cd "$HERE/../data/editor" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" gifsicle compare tesseract
ORIGINAL=$DATA/localpal.gif
cp "$ORIGINAL" "$W/a.gif"
cp "$ORIGINAL" "$W/b.gif"
# frames_of FILE: each frame's place and disposal as gifsicle reads them (not its transparency).
frames_of() {
    gifsicle --info "$1" | grep -E "^ *[+] image #|^ *disposal " | sed 's/ transparent [0-9]*//'
}
frames_of "$ORIGINAL" >"$W/original.disposals"

# wait_saved FILE OLD: waits until the file's time and size differ from OLD (editor_file_stamp).
wait_saved() {
    wait_until 15 editor_file_changed "$1" "$2" || editor_fail "$1 was not written"
}

# same_frames NAME SAVED EXPECTED-PREFIX: the saved file's coalesced frames against EXPECTED-PREFIX-0.png ...
same_frames() {
    local name=$1 saved=$2 expected=$3 i ae
    frames_of "$saved" >"$W/$name.disposals"
    diff "$W/original.disposals" "$W/$name.disposals" || editor_fail "($name) the frames' disposals changed"
    convert "$saved" -coalesce "$W/$name-saved-%d.png" || editor_fail "($name) ImageMagick cannot read the saved file"
    for i in 0 1 2 3; do
        ae=$(compare -metric AE "$expected-$i.png" "$W/$name-saved-$i.png" null: 2>&1)
        [ "$ae" = 0 ] || editor_fail "($name) coalesced frame $i differs from the expected one in $ae pixels"
    done
    echo "($name) the saved frames are the expected ones"
}

editor_untitled

# (a) Unticking the box.
editor_open "$W/a.gif"
before=$(editor_file_stamp "$W/a.gif")
editor_click_text Transparency
editor_key ctrl+s
wait_saved "$W/a.gif" "$before"
gifsicle --no-transparent "$ORIGINAL" -o "$W/a-expected.gif" &&
    convert "$W/a-expected.gif" -coalesce "$W/a-expected-%d.png" || editor_fail "no expected frames for (a)"
same_frames a "$W/a.gif" "$W/a-expected"

# (b) Frame 2's own colour.
editor_open "$W/b.gif"
# Row 2: the second "b.gif" from the top.
editor_click_text b.gif 2
editor_key alt+c
editor_wait_window "Transparent Color"
# The red of the circle in the box's picture (its right half; the colour grid and its red marker are on the
# left), found in a grab of the box polled until it is painted.
# red_circle: one grab of the box's right half; whether it shows the circle ("rx ry" its middle in the half).
red_circle() {
    eval "$(xdotool getwindowgeometry --shell "$EDITOR_DIALOG" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=/P_\1=/p')"
    import -window root -depth 8 "$W/picker.ppm" 2>/dev/null || return 1
    red=$(convert "$W/picker.ppm" -crop "$((P_WIDTH / 2))x${P_HEIGHT}+$((P_X + P_WIDTH / 2))+${P_Y}" +repage -alpha off \
        -fill black +opaque "rgb(255,0,0)" -fill white -opaque "rgb(255,0,0)" -trim \
        -format '%[fx:page.x+w/2] %[fx:page.y+h/2] %[fx:w*h]' info: 2>/dev/null)
    read -r rx ry area <<<"$red"
    [ -n "${area:-}" ] && [ "${area%.*}" -ge 400 ]
}
wait_until 15 red_circle || {
    convert "$W/picker.ppm" "$W/picker.png"
    editor_keep "$W/picker.png" editor_transparency-picker.png
    editor_fail "no red circle in the picker"
}
xdotool mousemove $((P_X + P_WIDTH / 2 + ${rx%.*})) $((P_Y + ${ry%.*})) click 1
editor_dialog_key Return
editor_wait_gone "$EDITOR_DIALOG"
before=$(editor_file_stamp "$W/b.gif")
editor_key ctrl+s
wait_saved "$W/b.gif" "$before"
# The expected screens: the gradient; frame 2 with black shown and red see-through; green; blue.
convert "$ORIGINAL" -coalesce "$W/o-%d.png" &&
    convert "$W/o-0.png" "$W/b-expected-0.png" &&
    convert "$W/o-0.png" \( "$ORIGINAL[1]" +repage -background black -alpha remove -alpha on -transparent red \) \
        -geometry +20+20 -composite "$W/b-expected-1.png" &&
    convert "$W/b-expected-1.png" \( "$ORIGINAL[2]" +repage \) -geometry +80+50 -composite "$W/b-expected-2.png" &&
    convert "$W/b-expected-2.png" \( "$ORIGINAL[3]" +repage \) -geometry +140+90 -composite "$W/b-expected-3.png" ||
    editor_fail "no expected frames for (b)"
same_frames b "$W/b.gif" "$W/b-expected"

editor_key alt+f
editor_key x
editor_wait_exit 20 || editor_fail "Alt+F, X did not end the program"
[ "$EDITOR_STATUS" = 0 ] || editor_fail "the program ended with status $EDITOR_STATUS"
echo "editor transparency: unticking the box and picking a frame's colour changed the transparency only"
