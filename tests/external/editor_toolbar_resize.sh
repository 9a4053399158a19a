#!/bin/bash
# The editor's toolbar across resizes (build/loomwick on a virtual X display, driven with xdotool): at the
# window's first size the toolbar wraps onto a second row; made 1000 pixels wide its buttons fit in one row, and
# the dock gives up the second row with the same resize (the frame list moves up by a row at once); back at the
# first width the second row comes back, again with that one resize.
# $1 is the build folder.
# Budget: 60 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" xwininfo
source "$HERE/lib/barsdemo_check.sh"
source "$HERE/lib/editor_toolbar.sh"

editor_untitled
wait_for_still "$EDITOR_WORK/ready.png" 20 || editor_fail "the main window did not settle"
read -r wx wy ww wh < <(editor_geometry)
top=$(list_top)
[ -n "$top" ] || editor_fail "no frame list found"
echo "the frame list starts at y $top"
LIST_TOP=$top

xdotool windowsize "$EDITOR_WINDOW" 1000 "$wh"
wait_until 20 list_top_is -le $((top - 15)) ||
    editor_fail "1000 pixels wide the list starts at y $LIST_TOP (the toolbar kept its second row)"
one_row=$LIST_TOP
xdotool windowsize "$EDITOR_WINDOW" "$ww" "$wh"
wait_until 20 list_top_is -eq "$top" ||
    editor_fail "back at $ww pixels the list starts at y $LIST_TOP, not $top (the toolbar in two rows)"
echo "resized to 1000 pixels and back: the list starts at y $one_row, then $top"
editor_quit
echo "editor toolbar resize: the dock follows each width at once"
