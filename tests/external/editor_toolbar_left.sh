#!/bin/bash
# The editor's toolbar docked at the window's left edge (build/loomwick on a virtual X display): xdotool drags
# it by its grip onto the left dock, where its buttons stand in columns with their captions written down them;
# the OCR program tesseract reads the captions whole in the strip turned upright ("Toggle Preview Window",
# "Insert Frame...", "Play Animation"), where a caption laid across a column shows a letter or two.
# $1 is the build folder.
# Budget: 60 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/bar_drag.sh"
source "$HERE/lib/editor_check.sh"
editor_begin "${1:-}" xwininfo tesseract

origin() { xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }'; }

# left_strip_reads: the strip left of the list grabbed, turned a quarter to the left (the captions run down
# it), enlarged three times and read; true when every caption is there.
left_strip_reads() {
    editor_grab "$EDITOR_WORK/left.png"
    convert "$EDITOR_WORK/left.png" -crop "120x480+$wx+$((wy + 40))" +repage -rotate -90 -colorspace gray \
        -resize 300% "$EDITOR_WORK/left-read.png" 2>/dev/null
    READ=$(OMP_THREAD_LIMIT=1 tesseract "$EDITOR_WORK/left-read.png" stdout 2>/dev/null | tr '\n' ' ')
    [[ $READ == *"Toggle Preview Window"* && $READ == *"Insert Frame"* && $READ == *"Play Animation"* ]]
}

editor_untitled
# The window has laid out its bars and painted before the grip is pressed.
wait_for_still "$EDITOR_WORK/ready.png" 20 || editor_fail "the main window did not settle"
read -r wx wy < <(origin "$EDITOR_WINDOW")
# The toolbar's grip: below the menu bar, at the left edge of the client area; dropped at the left edge
# half-way down the window.
bar_drag $((wx + 9)) $((wy + 58)) $((wx + 4)) $((wy + 200))
READ=""
if ! wait_until 20 left_strip_reads; then
    editor_keep "$EDITOR_WORK/left-read.png" editor_toolbar_left-read.png
    editor_fail "the toolbar docked at the left edge does not show its captions whole; read: $READ"
fi
echo "the left dock reads: $READ"
editor_quit
echo "editor toolbar left: as expected"
