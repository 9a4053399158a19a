#!/bin/bash
# The editor whose display goes away (the X server ends, as at a logout) ends without reading freed memory.
# Qt ends the program then with exit(1) ("The X11 connection broke"), from its event loop: the libraries'
# shut-downs do not run, and the static objects are destroyed in the order the link gave them, one after
# another reaching the objects of other files (the look-and-feel's palette notifiers their listener, its
# image lists the window system's table of image lists). The sanitized program (build/loomwick) is started on
# a virtual display, its main window waited for, and the display ended: the program must end with status 1
# (Qt's) and neither AddressSanitizer nor UndefinedBehaviorSanitizer nor LeakSanitizer may report anything
# (AddressSanitizer's own status is 1 too, so its words are what tells).
# $1 is the build folder.
# Measured: 3 to 5 s of processor time, quiet and beside stress-ng --cpu 4.
# Budget: 30 s
set -u
BUILD=${1:?build folder}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/xvfb.sh"
xvfb_need
command -v xdotool >/dev/null 2>&1 || { echo "skipped: xdotool is not installed"; exit 77; }
[ -x "$BUILD/loomwick" ] || { echo "missing $BUILD/loomwick"; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-display-gone.XXXXXX") || exit 1
trap 'rm -rf "$WORK"' EXIT
mkdir -m 700 "$WORK/runtime"

xvfb_start 1024x768x24 || exit 1
XDG_RUNTIME_DIR=$WORK/runtime "$BUILD/loomwick" >"$WORK/out.txt" 2>&1 &
pid=$!
shown() { xdotool search --onlyvisible --name '^Quorvane Loomwick' >/dev/null 2>&1; }
ended() { ! kill -0 "$pid" 2>/dev/null; }
failed() {
    echo "FAIL: $*"
    echo "--- the editor's output:"
    tail -n 60 "$WORK/out.txt"
    kill "$pid" 2>/dev/null
    exit 1
}
wait_until 30 shown || failed "the main window was not shown"
xvfb_stop
wait_until 30 ended || failed "the program did not end when its display went away"
wait "$pid"
status=$?
grep -q "X11 connection broke" "$WORK/out.txt" ||
    failed "the program ended with status $status, but not for the display it lost"
if grep -qE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$WORK/out.txt"; then
    failed "a sanitizer's report as the program ended"
fi
[ "$status" = 1 ] || failed "the program ended with status $status, not Qt's 1"
echo "display ended: the program ended with status 1 and no sanitizer report"
