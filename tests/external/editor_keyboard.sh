#!/bin/bash
# Where the editor's keys go, on a virtual X display with a window manager (openbox), driven by keys as a user
# types: each key goes to the window that has the desktop's focus (no window is activated for it). A
# 3-frame GIF made by ImageMagick is opened with Ctrl+O: Down then moves the frame list's selection one row
# down (the keyboard is in the list, on the first row). Three times Tools, "Get HTML Code...", Alt+C (Copy To
# Clipboard): the box "Information" is a modal dialog to the window manager, transient for "HTML Code" (not for
# the main window beneath it), which cannot be maximised; Return closes it, the desktop's focus goes back to
# "HTML Code" and Escape closes that (it once stayed open with the focus on the disabled main window). Four
# times Tools, "Palette Defaults..." closed with Escape, then Ctrl+N: once the desktop has given the
# new-animation wizard the focus, Escape cancels it (the window system once kept the Ctrl of Ctrl+N held, whose
# release the desktop had given the disabled main window, and took the Escape for Ctrl+Escape). The program's
# exit status after File, Exit must be 0.
# $1 is the build folder.
# Beside a -j 40 build of the project it used up to 43 s of processor time (every process a check starts costs
# three to four times its quiet price there): the budget leaves a third or more to spare.
# Budget: 90 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
editor_prepare "${1:-}" openbox wmctrl xprop
# The manager first: a program started before it manages windows draws its own frames and names no owner.
editor_window_manager
editor_start "$BUILD"
convert -delay 50 -size 60x40 xc:red xc:lime xc:blue -loop 0 "$W/anim.gif" || editor_fail "ImageMagick made no animation"

# shown WINDOW_NAME: waits for the window and for the desktop's focus on it ($SHOWN).
shown() {
    wait_until 20 editor_window_named "$1" || editor_fail "no window \"$1\" (focus on \"$(editor_focus_name)\")"
    SHOWN=$WAIT_WINDOW
    wait_until 10 editor_focus_on "$SHOWN" || editor_fail "\"$1\" shows without the focus, which is on \"$(editor_focus_name)\""
}
# closed WINDOW KEY: the key closes the window within 10 s.
closed() {
    editor_press "$2"
    wait_until 10 editor_asked_gone "$1" ||
        editor_fail "$2 left \"$(editor_window_name "$1")\" open, the focus on \"$(editor_focus_name)\""
}

editor_untitled
editor_open "$W/anim.gif"
wait_for_grab "$W/opened.png" 20 editor_find_rows "$W/opened.png" || editor_fail "no selected row after the open"
first_row=$EDITOR_ROW_TOP
row_height=$EDITOR_ROW_HEIGHT
editor_press Down
moved() { editor_find_rows "$1" && [ "$EDITOR_ROW_TOP" -ge $((first_row + row_height - 2)) ]; }
wait_for_grab "$W/down.png" 10 moved "$W/down.png" ||
    editor_fail "Down after the open left the selected row at y $EDITOR_ROW_TOP (it was at $first_row)"
echo "Down after the open: the selected row went from y $first_row to $EDITOR_ROW_TOP"

for round in 1 2 3; do
    # Tools: Palette Defaults, Frame Size Defaults, then (past a divider) Get HTML Code.
    editor_key alt+t Down Down Return
    shown "HTML Code"
    html=$SHOWN
    editor_press alt+c
    shown Information
    box=$SHOWN
    transient=$(xprop -id "$box" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p')
    [ "$((transient))" = "$((html))" ] ||
        editor_fail "the box is transient for $(editor_window_name "$((transient))"), not \"HTML Code\""
    xprop -id "$box" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG ||
        editor_fail "the box is no dialog: $(xprop -id "$box" _NET_WM_WINDOW_TYPE)"
    xprop -id "$box" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL ||
        editor_fail "the box is not modal: $(xprop -id "$box" _NET_WM_STATE)"
    ! xprop -id "$box" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE ||
        editor_fail "the box may be maximised: $(xprop -id "$box" _NET_WM_ALLOWED_ACTIONS)"
    closed "$box" Return
    wait_until 10 editor_focus_on "$html" || editor_fail "after the box the focus is on \"$(editor_focus_name)\", not \"HTML Code\""
    closed "$html" Escape
done
echo "HTML Code: each box belonged to the dialog, which had the focus back and closed with Escape"

for round in 1 2 3 4; do
    editor_key alt+t Return
    shown Palettes
    closed "$SHOWN" Escape
    wait_until 10 editor_focus_on "$EDITOR_WINDOW" || editor_fail "after Palettes the focus is on \"$(editor_focus_name)\""
    editor_press ctrl+n
    shown "Animation Wizard"
    closed "$SHOWN" Escape
done
echo "the new-animation wizard took Escape after Ctrl+N four times"
editor_quit
echo "editor keyboard: the keys went to the window that had the focus"
