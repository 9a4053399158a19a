#!/bin/bash
# The Flash export of the editor on a virtual X display, driven with xdotool as a user would: a 3-frame GIF
# made by ImageMagick (60 x 40, red, green and blue, 0.20 s each, looping) is opened with Ctrl+O; the File
# menu's "Save As Macromedia Flash (*.swf)" is chosen by the menu keys (Alt+F, four times Down, Return) and
# a path typed into Qt's save dialog. The window "HTML to insert for Flash Movies" appears (screenshot
# kept); its "Copy &HTML to Clipboard" button (Alt+H) puts the HTML on the X clipboard, read back by
# tools/qtsmoke --paste while the editor still owns it: it embeds the movie's name at 60 x 40, looping, in
# lines that end in LF alone as the desktop's do; Close ends the dialog.
# The file starts with "CWS" and ffprobe reads three images of 60 x 40 from it (inflated by Python's zlib).
# $1 is the build folder.
# Budget: 90 s
set -u
source "$(dirname "$0")/lib/editor_check.sh"
editor_begin "${1:-}" ffprobe python3
[ -x "$BUILD/tools/qtsmoke" ] || editor_fail "missing $BUILD/tools/qtsmoke"
convert -delay 20 -size 60x40 xc:red xc:lime xc:blue -loop 0 "$W/anim.gif" || editor_fail "ImageMagick made no animation"

editor_untitled
editor_open "$W/anim.gif"

editor_save_flash "$W/movie.swf"
html_window=$EDITOR_DIALOG
wait_for_still "$W/html.png" 20
editor_keep "$W/html.png" editor_flash-html.png
editor_dialog_key alt+h
editor_wait_window "$TITLE"
pasted() { "$BUILD/tools/qtsmoke" --paste >"$W/pasted.txt" 2>"$W/paste.err" && grep -q '<EMBED' "$W/pasted.txt"; }
wait_until 20 pasted || [ -s "$W/pasted.txt" ] || editor_fail "qtsmoke --paste failed: $(cat "$W/paste.err")"
editor_dialog_key Return
editor_wait_gone "$EDITOR_DIALOG"
# Return stays in the HTML box (it takes new lines): Close is clicked, at (446, 300) of the 492 x 322 client
# area, which sits at the bottom of the window between equal side borders.
eval "$(xdotool getwindowgeometry --shell "$html_window" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=/D_\1=/p')"
border=$(((D_WIDTH - 492) / 2))
xdotool mousemove $((D_X + border + 446)) $((D_Y + D_HEIGHT - border - 322 + 300)) click 1
editor_wait_gone "$html_window"
editor_quit

# The desktop's lines end in LF alone: pasted into a file, the HTML carries no CR.
! grep -q $'\r' "$W/pasted.txt" || editor_fail "the clipboard's HTML has lines ending in CR LF"
for line in '<PARAM NAME=movie VALUE="movie.swf">' '<PARAM NAME=loop VALUE=true>' '<EMBED src="movie.swf" loop=true quality=high' \
    '  WIDTH=60 HEIGHT=40 TYPE="application/x-shockwave-flash"'; do
    grep -qxF "$line" "$W/pasted.txt" || editor_fail "the clipboard's HTML has no line '$line': $(head -c 400 "$W/pasted.txt")"
done
[ "$(head -c 3 "$W/movie.swf")" = CWS ] || editor_fail "the movie starts with \"$(head -c 3 "$W/movie.swf" | od -An -c)\", not CWS"
# ffprobe is given the movie inflated (FWS): it stops with "End of file" on the compressed one.
python3 -c '
import sys, zlib
d = open(sys.argv[1], "rb").read()
open(sys.argv[2], "wb").write(b"FWS" + d[3:8] + zlib.decompress(d[8:]))' "$W/movie.swf" "$W/movie-fws.swf" ||
    editor_fail "the movie does not inflate"
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=width,height,nb_read_frames \
    -of csv=p=0 "$W/movie-fws.swf" 2>&1)
echo "ffprobe: $frames"
[ "$frames" = "60,40,3" ] || editor_fail "ffprobe reads \"$frames\", not 3 images of 60 x 40"
echo "editor flash: the movie written, its HTML shown and copied to the clipboard"
