#!/bin/bash
# Save As under a name that says another format, on a virtual X display driven with xdotool as a user would:
# a 2-frame GIF made by ImageMagick is opened with Ctrl+O and File, Save As (Alt+F, three times Down, Return)
# is given "out.png" in Qt's save dialog, where a PNG of that name exists. The editor writes GIF data only:
# the box "Not Saved" says so at once (no question whether to replace out.png comes first), out.png stays as
# it was and the title keeps the file opened. Save As "copy" then writes copy.gif, which gifsicle reads as
# the two frames; Save As "copy.gif" again asks "Confirm Save As", and Escape leaves copy.gif as it was.
# File, Exit ends the program with status 0.
# $1 is the build folder.
# Budget: 90 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" gifsicle
convert -delay 20 -size 40x30 xc:red xc:blue -loop 0 "$W/anim.gif" || editor_fail "ImageMagick made no animation"
convert -size 20x10 xc:green "$W/out.png" && cp "$W/out.png" "$W/out-before.png" || editor_fail "ImageMagick made no PNG"

editor_untitled
editor_open "$W/anim.gif"

editor_key alt+f
editor_key Down Down Down Return
editor_file_dialog "$W/out.png"
editor_wait_window "Not Saved"
editor_dialog_key Return
editor_wait_gone "$EDITOR_DIALOG"
cmp -s "$W/out.png" "$W/out-before.png" || editor_fail "out.png was changed ($(file -b "$W/out.png"))"
editor_title_is "$TITLE - $W/anim.gif" ||
    editor_fail "the title reads \"$(editor_window_name "$EDITOR_WINDOW")\" after the refused save"

editor_key alt+f
editor_key Down Down Down Return
editor_file_dialog "$W/copy"
editor_wait_title "$TITLE - $W/copy.gif"
frames=$(gifsicle --info "$W/copy.gif" 2>&1 | grep -c '^  + image') || true
[ "$frames" = 2 ] || editor_fail "gifsicle reads $frames images in copy.gif, not 2: $(gifsicle --info "$W/copy.gif" 2>&1 | head -5)"

cp "$W/copy.gif" "$W/copy-before.gif"
touch -d '2020-01-01' "$W/copy.gif"
editor_key alt+f
editor_key Down Down Down Return
editor_file_dialog "$W/copy.gif"
editor_wait_window "Confirm Save As"
editor_dialog_key Escape
editor_wait_gone "$EDITOR_DIALOG"
cmp -s "$W/copy.gif" "$W/copy-before.gif" && [ "$(stat -c %Y "$W/copy.gif")" = "$(date -d 2020-01-01 +%s)" ] ||
    editor_fail "copy.gif was written after Escape in the question whether to replace it"
editor_quit
echo "editor save as name: out.png refused with a reason before any replace question, copy saved as copy.gif, its replacement asked"
