#!/bin/bash
# The editor's message boxes on a virtual X display show their whole text, read back by an OCR program nobody
# here wrote (tesseract): tests/data/editor/disposal.gif is opened with Ctrl+O, frame 1's delay changed
# (Alt+D, "0.75", Tab) and Ctrl+O asks in the "Confirm" box "Would you like to save the changes to
# disposal.gif ?": its last word, the file's name, must be on the screen (the box once showed only "Would you
# like to save the"). Cancel keeps the document; Ctrl+O again, No (Tab, Space), and a file named .gif that
# holds no picture typed into the file dialog: the load error box must show the file's name and its last words
# "corrupted file.", and no second box may follow it (one once said "Error Loading Image:" and the name
# again). Each box is grabbed until the words are read or 20 s pass; the last grab is kept on failure. The
# program's exit status after Alt+F, X must be 0.
# $1 is the build folder.
# Budget: 60 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
DATA=$(cd "$HERE/../data/editor" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" tesseract
cp "$DATA/disposal.gif" "$W/disposal.gif"
printf 'no picture at all, only these words\n' >"$W/damaged-animation-file.gif"

editor_untitled
editor_open "$W/disposal.gif"
editor_key alt+d Home shift+End
editor_type "0.75"
editor_key Tab

# The question names the file in full.
editor_key ctrl+o
editor_box_reads Confirm "Would you like to save" "disposal.gif"
editor_dialog_key Escape
editor_wait_gone "$EDITOR_DIALOG"

# A damaged file: both boxes in full.
editor_key ctrl+o
editor_wait_window Confirm
editor_dialog_key Tab space
editor_file_dialog "$W/damaged-animation-file.gif"
editor_box_reads Warning "Error loading" "damaged-animation-file" "corrupted file."
editor_dialog_key Return
editor_wait_gone "$EDITOR_DIALOG"
! wait_never 2 editor_box_shown || editor_fail "a second box, \"$EDITOR_BOX_NAME\", after the load error"

editor_quit_unsaved
echo "editor messages: every box showed its text in full"
