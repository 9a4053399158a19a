#!/bin/bash
# The editor's main window on a virtual X display, driven with xdotool as a user would: a 3-frame GIF made by
# ImageMagick (a white 120 x 100 screen, frame 1 a red square for 0.40 s, frame 2 a green one and frame 3 a
# blue one for 3 s each, looping) and optimised by gifsicle -O2 (sub-rectangles with transparency) is opened with Ctrl+O, its
# path typed into Qt's file dialog: the title shows the path and the screen frame 1's red and no green or
# blue. Ctrl+P plays it: the window shows green and blue (judged from the X server's record of what the
# program drew there, lib/screen_record.sh, not from grabs that must come while a frame is up; every pixel the
# record knows once the play has stopped must be the screen's). Ctrl+X stops; Alt+D, Home, Shift+End, "1.25"
# and Tab give frame 1 a delay of 1.25 s; Ctrl+S saves; the window is moved; Alt+F, X ends the program
# without a question. Then gifsicle --info shows frame 1 with delay 1.25s and every other delay, disposal,
# sub-rectangle, transparency and the loop as in the original, ImageMagick reads the delays "125 300 300", the
# coalesced frames equal the original's (compare -metric AE 0), "forminfo.ini" holds frmGifMainPosition and
# a restart puts the window back where it was moved (xdotool getwindowgeometry).
# The keys reach the commands through the command bars' shortcuts and main menu.
# $1 is the build folder.
# Budget: 180 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
source "$HERE/lib/screen_record.sh"
# The program's pictures reach the X server in requests the record reads, not through shared memory.
export QT_XCB_NO_MITSHM=1
editor_begin "${1:-}" gifsicle identify compare
RED="rgb(255,0,0)" GREEN="rgb(0,255,0)" BLUE="rgb(0,0,255)"

# The animation.
convert -delay 40 -size 120x100 xc:white -fill "$RED" -draw 'rectangle 10,10 49,49' -delay 300 \
    \( -size 120x100 xc:white -fill "$GREEN" -draw 'rectangle 60,10 99,49' \) \
    \( -size 120x100 xc:white -fill "$BLUE" -draw 'rectangle 10,55 49,94' \) \
    -loop 0 "$W/made.gif" || editor_fail "ImageMagick made no animation"
gifsicle -O2 "$W/made.gif" -o "$W/original.gif" || editor_fail "gifsicle did not optimise"
mkdir -p "$W/anims"
cp "$W/original.gif" "$W/anims/edited.gif"
GIF=$W/anims/edited.gif
gifsicle --info "$W/original.gif" | grep -q "transparent" || editor_fail "the optimised animation has no transparency"

# Open.
editor_untitled
editor_open "$GIF"
wait_for_pixels "$W/opened.png" 20 "$RED" 1600
red=$(editor_count_colour "$W/opened.png" "$RED")
green=$(editor_count_colour "$W/opened.png" "$GREEN")
blue=$(editor_count_colour "$W/opened.png" "$BLUE")
echo "opened: red $red, green $green, blue $blue pixels"
[ "$red" -ge 1600 ] && [ "$green" -eq 0 ] && [ "$blue" -eq 0 ] || editor_fail "frame 1 is not shown after opening"

# Play: frames 2 and 3 show, in the record of the window ("T paint ID red green blue unknown"); the play
# stops, and the record ends as the screen shows the window.
read -r wx wy ww wh <<<"$(editor_geometry)"
screen_record_start "$W/play.rec" --images "$W/play" --paint "$EDITOR_WINDOW" "${ww}x$wh+0+0" "$RED" "$GREEN" \
    "$BLUE" || editor_fail "the screen record did not start: $(cat "$W/play.rec.err")"
editor_key ctrl+p
seen() { awk '$2 == "paint" { if ($5 >= 1600) green = 1; if ($6 >= 1600) blue = 1 } END { print green + 0, blue + 0 }' "$W/play.rec"; }
played() {
    read -r seen_green seen_blue < <(seen)
    [ "$seen_green" = 1 ] && [ "$seen_blue" = 1 ]
}
wait_until 30 played
editor_key ctrl+x
wait_for_still "$W/stopped.png" 20
screen_record_stop || editor_fail "the screen record failed"
read -r seen_green seen_blue < <(seen)
unlike=$(screen_record_unlike "$W/stopped.png" "$W/play.$(printf 0x%x "$EDITOR_WINDOW").pam" "${ww}x$wh+$wx+$wy")
echo "playing: green seen $seen_green, blue seen $seen_blue; stopped, ${unlike:-?} pixels drawn differ from the screen"
[ "$seen_green" = 1 ] && [ "$seen_blue" = 1 ] || editor_fail "playing did not show frames 2 and 3"
[ "$unlike" = 0 ] || editor_fail "once stopped, ${unlike:-some} pixels drawn in the window differ from the screen"

# Frame 1's delay, typed; save.
before=$(stat -c %.9Y.%s "$GIF")
editor_key alt+d Home shift+End
editor_type "1.25"
editor_key Tab
editor_key ctrl+s
wait_until 10 eval '[ "$(stat -c %.9Y.%s "$GIF")" != "$before" ]' || editor_fail "Ctrl+S wrote nothing"

# Move the window, then Alt+F, X: the program ends without asking.
xdotool windowmove --sync "$EDITOR_WINDOW" 40 30 2>/dev/null || xdotool windowmove "$EDITOR_WINDOW" 40 30
wait_until 10 eval '[ "$(editor_geometry | cut -d " " -f 1,2)" = "40 30" ]'
moved=$(editor_geometry)
editor_key alt+f
editor_key x
editor_wait_exit 20 || editor_fail "Alt+F, X did not end the program (a question left open?)"
echo "ended with $EDITOR_STATUS; window was at $moved"
[ "$EDITOR_STATUS" = 0 ] || editor_fail "the program ended with status $EDITOR_STATUS, not 0"

# The file: frame 1's delay changed, nothing else.
gifsicle --info "$W/original.gif" | grep -E "image #|disposal|delay|loop" >"$W/original.info"
gifsicle --info "$GIF" | grep -E "image #|disposal|delay|loop" >"$W/edited.info"
sed '0,/delay 0.40s/s//delay 1.25s/' "$W/original.info" >"$W/expected.info"
diff "$W/expected.info" "$W/edited.info" || editor_fail "gifsicle --info differs from the original but for frame 1's delay"
delays=$(identify -format "%T " "$GIF")
[ "$delays" = "125 300 300 " ] || editor_fail "ImageMagick reads the delays \"$delays\""
convert "$W/original.gif" -coalesce "$W/o-%d.png" && convert "$GIF" -coalesce "$W/e-%d.png" || editor_fail "no coalesced frames"
for i in 0 1 2; do
    ae=$(compare -metric AE "$W/o-$i.png" "$W/e-$i.png" null: 2>&1)
    [ "$ae" = 0 ] || editor_fail "coalesced frame $i differs from the original's in $ae pixels"
done
INI=$XDG_CONFIG_HOME/loomwick/forminfo.ini
grep -q '^\[frmGifMainPosition\]' "$INI" 2>/dev/null || editor_fail "forminfo.ini holds no frmGifMainPosition"

# A restart puts the window back.
editor_start "$BUILD"
editor_find_window "$TITLE - [UNTITLED]"
wait_until 10 eval '[ "$(editor_geometry)" = "$moved" ]'
restored=$(editor_geometry)
echo "restarted at $restored"
[ "$restored" = "$moved" ] || editor_fail "the window came back at $restored, not $moved"
editor_quit
echo "editor main window: opened, played, edited, saved and placed as expected"
