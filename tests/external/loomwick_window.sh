#!/usr/bin/env bash
# Starts the program on a virtual X display and checks that its main window appears: the screen is grabbed
# with ImageMagick and the window's caption bar and client area are looked for at the centred position.
# Budget: 180 s
set -u
BUILD=${1:?build folder}
source "$(dirname "$0")/lib/xvfb.sh"
xvfb_need
for tool in import convert; do
    command -v "$tool" >/dev/null || { echo "skip: $tool missing"; exit 77; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

pixel() { convert "$WORK/screen.png" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:; }

xvfb_start 1024x768x24 || exit 1
XDG_RUNTIME_DIR=$WORK "$BUILD/loomwick" >"$WORK/out.txt" 2>&1 &
pid=$!
# The grab once the preview page is painted (button face where the screen was black).
source "$(dirname "$0")/lib/wait.sh"
painted() { [ "$(convert "$WORK/screen.png" -format '%[fx:int(255*p{760,500}.r)]' info:)" != 0 ]; }
wait_for_grab "$WORK/screen.png" 30 painted
# File, Exit (Alt+F, X) ends the program, with status 0: a sanitizer's report at exit fails the check.
status=killed
if command -v xdotool >/dev/null; then
    window=$(xdotool search --name '^Quorvane Loomwick' 2>/dev/null | head -n 1)
    [ -n "$window" ] && xdotool windowfocus --sync "$window" 2>/dev/null
    # X goes to the File menu once it is open: the menu's items drawn where the window's face was below
    # "File" (the menu is 219 x 189 at 128,154), against a grab of the screen at rest before Alt+F.
    wait_for_still "$WORK/before.png" 10
    xdotool key --delay 60 alt+f
    wait_for_change "$WORK/menu.png" "$WORK/before.png" 20 219x189+128+154
    xdotool key x
    wait_until 30 eval '! kill -0 $pid 2>/dev/null' && { wait $pid; status=$?; }
fi
kill $pid 2>/dev/null
wait $pid 2>/dev/null
[ -f "$WORK/screen.png" ] || { echo "FAIL: no screen grab"; cat "$WORK/out.txt"; exit 1; }
# The 792 x 546 main window is centred on the 1024 x 768 screen (116,111 to 908,657): its preview page is
# button face and its active caption the classic dark blue.
client=$(pixel 760 500)
caption=$(pixel 600 121)
echo "client $client caption $caption"
[ "$client" = "212,208,200" ] || { echo "FAIL: client area is $client"; cat "$WORK/out.txt"; exit 1; }
[ "$caption" = "10,36,106" ] || { echo "FAIL: caption is $caption"; exit 1; }
if command -v xdotool >/dev/null; then
    [ "$status" = 0 ] || { echo "FAIL: File, Exit ended the program with status $status"; cat "$WORK/out.txt"; exit 1; }
fi
echo "main window shown"
