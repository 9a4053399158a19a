#!/bin/bash
# Save As under a name that says another format, on a virtual X display driven with xdotool as a user would:
# a 2-frame GIF made by ImageMagick is opened with Ctrl+O and File, Save As (Alt+F, three times Down, Return)
# is given "out.png" in Qt's save dialog. The editor writes GIF data only: the box "Not Saved" says so, no
# out.png is written and the title keeps the file opened. Save As "copy" then writes copy.gif, which
# gifsicle reads as the two frames. File, Exit ends the program with status 0.
# $1 is the build folder.
# Budget: 60 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" gifsicle
convert -delay 20 -size 40x30 xc:red xc:blue -loop 0 "$W/anim.gif" || editor_fail "ImageMagick made no animation"

editor_untitled
editor_open "$W/anim.gif"

editor_key alt+f
editor_key Down Down Down Return
editor_file_dialog "$W/out.png"
editor_wait_window "Not Saved"
editor_dialog_key Return
editor_wait_gone "$EDITOR_DIALOG"
[ ! -e "$W/out.png" ] || editor_fail "out.png was written ($(file -b "$W/out.png"))"
editor_title_is "$TITLE - $W/anim.gif" ||
    editor_fail "the title reads \"$(xdotool getwindowname "$EDITOR_WINDOW")\" after the refused save"

editor_key alt+f
editor_key Down Down Down Return
editor_file_dialog "$W/copy"
editor_wait_title "$TITLE - $W/copy.gif"
frames=$(gifsicle --info "$W/copy.gif" 2>&1 | grep -c '^  + image') || true
[ "$frames" = 2 ] || editor_fail "gifsicle reads $frames images in copy.gif, not 2: $(gifsicle --info "$W/copy.gif" 2>&1 | head -5)"
editor_quit
echo "editor save as name: out.png refused with a reason, copy saved as copy.gif"
