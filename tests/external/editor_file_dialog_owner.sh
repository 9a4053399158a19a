#!/bin/bash
# The open dialog belongs to the main window under a window manager (openbox) on a virtual X display, driven
# by keys, xdotool and wmctrl as a user and a taskbar do: Ctrl+O shows Qt's "Open", which is transient for the
# main window (it was transient only for Qt's hidden group leader, so minimising the main window left the
# dialog alone on the screen). Minimising the main window takes the dialog with it; activating the main
# window from the taskbar brings both back, the desktop's focus on the dialog, and Escape closes it. File,
# Exit must then end the program with status 0.
# $1 is the build folder.
# Budget: 60 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
editor_prepare "${1:-}" openbox wmctrl xprop
editor_window_manager
editor_start "$BUILD"

# state_is WINDOW STATE: the ICCCM state the window manager gave the window (Normal, Iconic).
state_is() {
    xprop -id "$1" WM_STATE 2>/dev/null | grep -q "window state: $2"
}

editor_untitled
editor_key ctrl+o
wait_until 20 editor_window_named Open || editor_fail "Ctrl+O showed no \"Open\""
dialog=$WAIT_WINDOW
transient=$(xprop -id "$dialog" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p')
[ "$((transient))" = "$((EDITOR_WINDOW))" ] ||
    editor_fail "\"Open\" is transient for $transient ($(editor_window_name "$((transient))")), not the main window"

# The user minimises once the dialog is up with the focus. Qt asks the window manager to activate a dialog it
# shows, which restores the windows it belongs to: a request that reaches the window manager after a
# minimise undoes it (even after both were seen minimised), so the minimise is sent again (as a user clicks
# again) whenever the main window is not minimised, until both are. A dialog that does not follow its main
# window stays shown while the main window stays minimised, and fails the check.
wait_until 10 editor_focus_on "$dialog" || editor_fail "\"Open\" shows without the focus, which is on \"$(editor_focus_name)\""
both_minimised() {
    state_is "$EDITOR_WINDOW" Iconic && state_is "$dialog" Iconic && return 0
    state_is "$EDITOR_WINDOW" Iconic || xdotool windowminimize "$EDITOR_WINDOW"
    wait_until 3 eval 'state_is "$EDITOR_WINDOW" Iconic && state_is "$dialog" Iconic'
}
if ! wait_until 20 both_minimised; then
    state_is "$EDITOR_WINDOW" Iconic || editor_fail "the main window was not minimised"
    editor_fail "\"Open\" stayed on the screen when the main window was minimised"
fi
wmctrl -i -a "$EDITOR_WINDOW"
wait_until 10 state_is "$EDITOR_WINDOW" Normal || editor_fail "the main window was not restored"
wait_until 10 state_is "$dialog" Normal || editor_fail "\"Open\" did not come back with the main window"
wait_until 10 editor_focus_on "$dialog" || editor_fail "restored, the focus is on \"$(editor_focus_name)\", not \"Open\""
editor_press Escape
wait_until 10 editor_asked_gone "$dialog" || editor_fail "Escape left \"Open\" open, the focus on \"$(editor_focus_name)\""
editor_quit
echo "editor file dialog owner: \"Open\" belonged to the main window, was minimised and restored with it"
