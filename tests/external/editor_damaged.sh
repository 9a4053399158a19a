#!/bin/bash
# Damaged GIF files are said to be damaged, once, on a virtual X display driven with xdotool; the boxes are read
# by the OCR program tesseract. A GIF of two 2x1 frames whose rasters hold no pixel data (a code size and the
# terminator only) is opened with Ctrl+O: one "Warning" box must say that the file "is damaged" and that its
# picture data is missing; Return, and the document opens without a further box. Then a GIF of a header and a
# trailer only: the box must say that it "is damaged" and "holds no picture", no second box may follow (one
# once said "Error Loading Image:" after it), and the first file stays open (its title). Both files used to
# open without a word, the second as an empty document titled with its name. File, Exit ends the program with
# status 0.
# $1 is the build folder.
# Budget: 90 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" tesseract python3
python3 - "$W" <<'EOF' || editor_fail "the fixtures were not written"
import sys
header = b'GIF89a\x02\x00\x01\x00\x80\x00\x00' + b'\x00\x00\x00\xff\xff\xff'
no_data = b'\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00' + b'\x02\x00'
open(sys.argv[1] + '/nodata.gif', 'wb').write(header + no_data + no_data + b'\x3b')
open(sys.argv[1] + '/nothing.gif', 'wb').write(header + b'\x3b')
EOF

editor_untitled
editor_key ctrl+o
editor_file_dialog "$W/nodata.gif"
editor_box_reads Warning "is damaged" "picture data is missing"
editor_dialog_key Return
editor_wait_gone "$EDITOR_DIALOG"
editor_wait_title "$TITLE - $W/nodata.gif"
! editor_window_named Warning || editor_fail "a second box after the first"

editor_key ctrl+o
editor_file_dialog "$W/nothing.gif"
editor_box_reads Warning "is damaged" "holds no picture"
editor_dialog_key Return
editor_wait_gone "$EDITOR_DIALOG"
# A second box would be up within a second: the program shows it as soon as the first is answered.
! wait_never 2 editor_box_shown || editor_fail "a second box, \"$EDITOR_BOX_NAME\", after the first"
editor_title_is "$TITLE - $W/nodata.gif" ||
    editor_fail "the title is \"$(editor_window_name "$EDITOR_WINDOW")\": the refused file replaced the open one"
editor_quit
echo "editor damaged files: each said to be damaged once; the one without a picture refused"
