#!/bin/bash
# Alt+Tab between the editor and another program's window under a window manager (openbox) on a virtual X
# display, driven by keys as a user types: a 3-frame GIF made by ImageMagick is opened with Ctrl+O (the
# keyboard is then in the frame list), a GTK window (lib/gtk_drag_source.py) shows beside it, and twice Alt+Tab
# gives the desktop's focus to the GTK window and Alt+Tab brings it back (once after a second there, once at
# once): Down then moves the frame list's selection one row down. The Alt of the Alt+Tab that left the editor
# was pressed there and released in the other window: it once entered the menu bar when the editor had the
# focus back (Down opened the File menu), or, back within Qt's wait for the focus, stayed held (Down was
# Alt+Down, which the list ignores, and so was every key until Alt was pressed again).
# File, Exit must end the program with status 0.
# $1 is the build folder.
# Budget: 90 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
editor_prepare "${1:-}" openbox wmctrl
editor_gtk_python
editor_window_manager
editor_start "$BUILD"
convert -delay 50 -size 60x40 xc:red xc:lime xc:blue -loop 0 "$W/anim.gif" || editor_fail "ImageMagick made no animation"
"$GTK_PYTHON" "$HERE/lib/gtk_drag_source.py" 840 620 "file://$W/anim.gif" >"$W/gtk.out" 2>"$W/gtk.err" &
wait_until 20 grep -q '^ready' "$W/gtk.out" || editor_fail "the GTK window did not show: $(cat "$W/gtk.err")"
wait_until 20 editor_window_named "GTK drag source" || editor_fail "no window \"GTK drag source\""
gtk=$WAIT_WINDOW

editor_untitled
editor_open "$W/anim.gif"
wmctrl -i -a "$EDITOR_WINDOW"
wait_until 10 editor_focus_on "$EDITOR_WINDOW" || editor_fail "the editor did not get the focus, which is on \"$(editor_focus_name)\""
wait_for_grab "$W/opened.png" 20 editor_find_rows "$W/opened.png" || editor_fail "no selected row after the open"
row=$EDITOR_ROW_TOP
row_height=$EDITOR_ROW_HEIGHT
moved() { editor_find_rows "$1" && [ "$EDITOR_ROW_TOP" -ge $((row + row_height - 2)) ]; }
for round in 1 2; do
    editor_press alt+Tab
    wait_until 10 editor_focus_on "$gtk" || editor_fail "Alt+Tab left the focus on \"$(editor_focus_name)\", not the GTK window"
    # The first time the user stays a second in the other window, long enough for Qt to report the focus gone
    # (the editor is deactivated); the second time comes back at once, before Qt reports anything.
    [ "$round" = 1 ] && sleep 1
    editor_press alt+Tab
    wait_until 10 editor_focus_on "$EDITOR_WINDOW" || editor_fail "Alt+Tab back left the focus on \"$(editor_focus_name)\""
    editor_press Down
    wait_for_grab "$W/down-$round.png" 10 moved "$W/down-$round.png" || {
        editor_keep "$W/down-$round.png" editor-alt-tab-down.png
        editor_fail "round $round: Down after Alt+Tab back left the selected row at y $EDITOR_ROW_TOP (it was at $row)"
    }
    echo "round $round: Down after Alt+Tab back moved the selected row from y $row to $EDITOR_ROW_TOP"
    row=$EDITOR_ROW_TOP
done
editor_quit
echo "editor Alt+Tab: the keys went to the frame list each time the editor had the focus back"
