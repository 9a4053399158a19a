#!/bin/bash
# "Add or Remove Buttons" and "Reset Toolbar" under the end mark of the editor's toolbar (build/loomwick on a
# virtual X display, driven with xdotool, its menus read by the OCR program tesseract): at the window's first
# size the toolbar wraps onto a second row; unticking "Toggle Preview Window" and "New" lays the toolbar out
# again at once, in one row without those buttons, and the frame list moves up by the row the dock no longer
# needs; "Reset Toolbar", answered OK, brings the buttons and the second row back at once. No resize in between
# (editor_toolbar_resize.sh checks the rows across resizes).
# $1 is the build folder.
# Its grabs, crops and OCR runs cost more processor time the more the machine's caches are shared: 26 s alone,
# 31 s beside a -j 40 build and 40 busy workers, 53 s in a quiet whole run of eight entries side by side.
# Budget: 150 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" xwininfo tesseract
source "$HERE/lib/barsdemo_check.sh"
source "$HERE/lib/editor_toolbar.sh"

editor_untitled
wait_for_still "$EDITOR_WORK/ready.png" 20 || editor_fail "the main window did not settle"
read -r wx wy ww wh < <(editor_geometry)
top=$(list_top)
[ -n "$top" ] || editor_fail "no frame list found"
echo "the frame list starts at y $top"
LIST_TOP=$top
wait_until 30 toolbar_reads Toggle || editor_fail "the toolbar shows no \"Toggle Preview Window\""

# Unticked: the toolbar closes up into one row at once.
find_mark "$top" || editor_fail "no end mark on the toolbar"
open_add_or_remove "$MARK"
click_entry Toggle
click_entry New
wait_until 20 list_top_is -le $((top - 15)) ||
    editor_fail "the toolbar kept its rows after two buttons were unticked (the list starts at y $LIST_TOP)"
one_row=$LIST_TOP
echo "two buttons unticked: the frame list starts at y $one_row"
# The menus close on a press in the main window.
xdotool mousemove $((wx + 200)) $((wy + wh - 60)) click 1
wait_until 20 toolbar_no_popups || editor_fail "the menus stayed open after a press in the main window"
[ "$(list_top)" = "$one_row" ] || editor_fail "the list moved again once the menus closed"
LIST_TOP=$one_row
toolbar_reads Insert || editor_fail "no \"Insert Frame...\" read in the toolbar of one row"
toolbar_reads Toggle && editor_fail "the toolbar still shows \"Toggle Preview Window\""
toolbar_reads New && editor_fail "the toolbar still shows \"New\""

# Reset Toolbar, OK: both buttons and the second row come back at once.
find_mark "$one_row" || editor_fail "no end mark on the toolbar of one row"
open_add_or_remove "$MARK"
click_entry Reset
editor_box_reads "$TITLE" "reset the changes"
editor_dialog_key Return
editor_wait_gone "$EDITOR_DIALOG"
wait_until 20 list_top_is -eq "$top" ||
    editor_fail "Reset Toolbar did not bring the toolbar's rows back (the list starts at y $LIST_TOP, not $top)"
wait_until 30 toolbar_reads Toggle || editor_fail "Reset Toolbar did not bring \"Toggle Preview Window\" back"
echo "reset: the frame list starts at y $top again, \"Toggle Preview Window\" is back"

editor_quit
echo "editor toolbar buttons: as expected"
