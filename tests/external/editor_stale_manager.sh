#!/bin/bash
# A window manager that has ended is not taken as running. openbox ended by SIGTERM leaves the root window's
# _NET_SUPPORTING_WM_CHECK naming its check window, which is gone; a program that read only that property would
# leave its frames to a desktop that draws none (the editor's main window showed as its bare client area,
# 784 x 520, without a caption or borders, and could not be moved or sized with the mouse). A manager runs
# only when the window the property names exists and names itself the same way (the desktop conventions' rule
# for a stale property).
# On a virtual display of 1024 x 768, openbox is started (lib/window_manager.sh) and ended by SIGTERM, the
# stale property is made sure of (the root names a window that is gone), and the editor started:
# - its main window, read back from the X server, has the size of the editor's own framed window: the
#   layout's client area (ClientWidth and ClientHeight of resources/forms/TfrmGifMain.txt) in the window
#   system's sizing frame (4 pixels a side) under its caption (19 rows);
# - a pixel in the middle of its caption band (below the frame, right of the title's text) shows the classic
#   scheme's active caption colour, COLOR_ACTIVECAPTION of platform/win/gdi/SysColors.cpp;
# - File, Exit ends it with status 0.
# $1 is the build folder.
# Measured: 6 s of processor time quiet, 11 to 12 s beside stress-ng --cpu 4 (8 cores).
# Budget: 60 s
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
source "$HERE/lib/editor_check.sh"
BUILD=$(cd "${1:?build folder}" 2>/dev/null && pwd) || { echo "skipped: no build folder $1"; exit 77; }
editor_need xprop
window_manager_need openbox
[ -x "$BUILD/loomwick" ] || { echo "missing $BUILD/loomwick"; exit 1; }
TITLE="Quorvane Loomwick Version 7.5 - [UNTITLED]"

# What the editor's own framed window must be, from the layout and the window system's classic metrics.
read -r client_w client_h < <(awk '/^  ClientWidth = / { w = $3 } /^  ClientHeight = / { h = $3 }
    END { print w, h }' "$ROOT/resources/forms/TfrmGifMain.txt")
[ -n "${client_h:-}" ] || { echo "FAIL: no ClientWidth and ClientHeight in the main window's layout"; exit 1; }
FRAME=4
CAPTION=19
want_w=$((client_w + 2 * FRAME))
want_h=$((client_h + 2 * FRAME + CAPTION))
CAPTION_COLOUR=$(sed -n 's|^ *RGB(\([0-9]*\), *\([0-9]*\), *\([0-9]*\)), *// COLOR_ACTIVECAPTION$|srgb(\1,\2,\3)|p' \
    "$ROOT/platform/win/gdi/SysColors.cpp")
[ -n "$CAPTION_COLOUR" ] || { echo "FAIL: no COLOR_ACTIVECAPTION in platform/win/gdi/SysColors.cpp"; exit 1; }

editor_setup 1024x768x24
editor_window_manager openbox
kill -TERM "$EDITOR_WM_PID"
wait "$EDITOR_WM_PID"
check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
[ -n "$check" ] || editor_fail "openbox, ended by SIGTERM, took _NET_SUPPORTING_WM_CHECK off the root window:" \
    "no stale property to stage"
xwininfo -id "$check" >/dev/null 2>&1 &&
    editor_fail "the window $check that the root's _NET_SUPPORTING_WM_CHECK names is still there"
echo "openbox ended: the root window's _NET_SUPPORTING_WM_CHECK names $check, which is gone"

editor_start "$BUILD"
editor_find_window "$TITLE"
# sized: the main window has the size of the editor's own framed window ($GEOMETRY holds what it has).
sized() {
    GEOMETRY=$(editor_window_geometry "$EDITOR_WINDOW")
    [ "$(cut -d' ' -f3,4 <<<"$GEOMETRY")" = "$want_w $want_h" ]
}
wait_until 20 sized || editor_fail "the main window is $GEOMETRY (x y w h), not $want_w x $want_h with its own frame"
read -r x y _ _ <<<"$GEOMETRY"
px=$((x + want_w / 2))
py=$((y + FRAME + CAPTION / 2))
# caption_drawn FILE: the grab shows the caption colour at that pixel.
caption_drawn() {
    [ "$(convert "$1" -crop "1x1+$px+$py" -format '%[pixel:p{0,0}]' info: 2>/dev/null)" = "$CAPTION_COLOUR" ]
}
wait_for_grab "$EDITOR_WORK/caption.png" 20 caption_drawn "$EDITOR_WORK/caption.png" || {
    EDITOR_FAIL_SHOT=$EDITOR_WORK/caption.png
    editor_fail "the caption's pixel at $px,$py is" \
        "$(convert "$EDITOR_WORK/caption.png" -crop "1x1+$px+$py" -format '%[pixel:p{0,0}]' info:), not $CAPTION_COLOUR"
}
echo "own frame: $GEOMETRY (x y w h), caption $CAPTION_COLOUR at $px,$py"
editor_quit
echo "stale manager: the editor drew its own frame and caption, and File, Exit ended it"
