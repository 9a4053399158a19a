#!/bin/bash
# The keyboard stays in the Flash export's HTML dialog after its copy, on a virtual X display without a window
# manager, driven by keys as a user would: a 2-frame GIF made by ImageMagick is opened, saved as
# a Flash movie (Alt+F, four times Down, Return, a path typed into Qt's dialog), and in the window "HTML to
# insert for Flash Movies" Alt+H copies the HTML; the box that says so is closed with Return. The desktop's
# focus must then be back in the HTML dialog (it was left to the X server, which gave the keys to the window
# under the pointer, the main window, where Escape did nothing to the dialog): Escape, sent to whatever window
# has the focus, closes it. File, Exit ends the program with status 0.
# $1 is the build folder.
# Budget: 60 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
editor_prepare "${1:-}"
editor_start "$BUILD"
convert -delay 20 -size 40x30 xc:red xc:blue -loop 0 "$W/anim.gif" || editor_fail "ImageMagick made no animation"

editor_untitled
editor_open "$W/anim.gif"
editor_save_flash "$W/movie.swf"
html_window=$EDITOR_DIALOG
editor_dialog_key alt+h
editor_wait_window "$TITLE"
editor_dialog_key Return
editor_wait_gone "$EDITOR_DIALOG"
wait_until 10 editor_focus_on "$html_window" ||
    editor_fail "after the copy's box the focus is on \"$(editor_focus_name)\", not the HTML dialog"
editor_press Escape
wait_until 10 editor_asked_gone "$html_window" ||
    editor_fail "Escape left the HTML dialog open (the focus on \"$(editor_focus_name)\")"
editor_quit
echo "editor flash focus: the HTML dialog kept the focus after its copy, and Escape closed it"
