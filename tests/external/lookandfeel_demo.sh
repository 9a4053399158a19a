#!/bin/bash
# Runs the look-and-feel controls' demonstration (owner-drawn scroll bars in the five painters' styles) on a
# virtual X display through the Qt screen, driven by xdotool, with the built-in visual style in its blue
# scheme. In an ImageMagick grab the Standard bar's track shows its checker, white (255,255,255) where the
# column and row counted from the bar's corner differ in parity and the button face (212,208,200) elsewhere,
# and the WinXP bar's first arrow its blue-scheme border (0,45,150); with the pointer over the UltraFlat bar's
# first arrow, that arrow is framed in the highlight colour (10,36,106) (colours typed here, not read from the
# program). Holding the Flat bar's first arrow reports scroll code 0 at the press and then again and again, the
# first repeat 400 ms after the press and one every 60 ms after it, then code 8 at the release: the arrow is
# held until the demo has reported 5 (a busy machine delays the timers, so the hold is not a time of the
# check's), and the repeats' times, by the program's own clock (its "time" lines), must be no earlier than
# those timers allow (the k-th repeat 400 + 60 (k - 1) ms after the press or later). The Standard
# bar's thumb, dragged 60 pixels along, tracks (code 5 with a position above 0); dragged 150 pixels below the
# bar it returns, and released there the bar ends at 0 (codes 4 and 8 with 0). A turn of the wheel down over
# the grid of numbered cells scrolls it three lines of 18 pixels, one at a time (rows 1, 2, 3 first), and
# its vertical bar shows it, its thumb moved down. A middle click on the grid and a move 80 pixels down pan
# it: it scrolls down a row after another, never sideways, until a left click ends the panning. Escape closes
# the window and
# the demo ends by itself with status 0. $1 is the build folder. With LFDEMO_SCREENSHOT=file.png the first
# grab is kept there.
# Budget: 60 s
set -u
BUILD=${1:?build folder}
DEMO=$BUILD/tools/lfdemo
source "$(dirname "$0")/lib/xvfb.sh"
xvfb_need
for tool in import convert xdotool timeout; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x "$DEMO" ] || { echo "missing $DEMO: build the target tool_lfdemo"; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-lfdemo.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

cat >"$WORK/inside.sh" <<'INSIDE'
set -u
DEMO=$1 WORK=$2
source "$3/wait.sh"
out=$WORK/demo.out
LOOMWICK_THEME=blue "$DEMO" --seconds 45 >"$out" 2>"$WORK/demo.err" &
pid=$!
wait_until 30 grep -q '^ready' "$out"
# rect WHAT NAME: the rectangle the demo printed (x y w h).
rect() { sed -n "s/^$1 ${2:+$2 }\([0-9]*\),\([0-9]*\) \([0-9]*\)x\([0-9]*\)\$/\1 \2 \3 \4/p" "$out"; }
if grep -q '^ready' "$out"; then
    wait_for_still "$WORK/still.png" 20
    wait_grab "$WORK/first.png"
    # The UltraFlat bar's first arrow under the pointer.
    read -r ux uy uw uh < <(rect bar UltraFlatH)
    xdotool mousemove $((ux + 8)) $((uy + 8))
    wait_for_pixels "$WORK/hot.png" 20 "rgb(10,36,106)" 16 "1x${uh}+${ux}+${uy}"

    # The Flat bar's first arrow held until the demo has reported code 0 five times.
    read -r fx fy fw fh < <(rect bar FlatH)
    xdotool mousemove $((fx + 8)) $((fy + 8)) mousedown 1
    wait_until 10 eval '[ "$(grep -c "^scroll FlatH 0 " "$out")" -ge 5 ]'
    xdotool mouseup 1
    wait_until 10 grep -q '^scroll FlatH 8 ' "$out"

    # The Standard bar's thumb: 60 pixels along, then 150 below the bar, released there.
    read -r tx ty tw th < <(rect thumb StandardH)
    cx=$((tx + tw / 2)) cy=$((ty + th / 2))
    xdotool mousemove $cx $cy mousedown 1
    wait_until 10 grep -q '^scroll StandardH 5 0$' "$out"
    xdotool mousemove $((cx + 30)) $cy
    xdotool mousemove $((cx + 60)) $cy
    wait_until 10 grep -q '^scroll StandardH 5 [1-9]' "$out"
    xdotool mousemove $((cx + 60)) $((cy + 75))
    xdotool mousemove $((cx + 60)) $((cy + 150))
    wait_until 10 grep -q '^change StandardH 0$' "$out"
    xdotool mouseup 1
    wait_until 10 grep -q '^scroll StandardH 8 ' "$out"

    # The wheel over the grid.
    read -r gx gy gw gh < <(rect grid)
    wait_grab "$WORK/grid-before.png"
    # A click gives it the focus first, then the wheel turns one notch down.
    xdotool mousemove $((gx + 100)) $((gy + 60)) click 1 click 5
    wait_until 10 grep -q '^cell ' "$out"
    wait_for_change "$WORK/grid-after.png" "$WORK/grid-before.png" 20 "16x$((gh - 20))+$((gx + gw - 17))+$((gy + 20))" &&
        touch "$WORK/grid-changed"

    grep '^cell ' "$out" >"$WORK/wheel"
    # Middle-button panning: a click, then 80 pixels below it the grid scrolls down by itself.
    xdotool mousemove $((gx + 200)) $((gy + 50)) click 2
    xdotool mousemove $((gx + 200)) $((gy + 130))
    wait_until 10 grep -q '^cell [1-9][0-9]* 0$' "$out"
    wait_until 10 bash -c "[ \$(grep -c '^cell ' '$out') -ge 8 ]"
    xdotool click 1
    grep -c '^cell ' "$out" >"$WORK/panned"
    xdotool mousemove 5 5 key Escape
fi
# The demo ends by itself; it is stopped only when it does not.
wait_until 10 eval '! kill -0 "$pid" 2>/dev/null'
if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    echo killed >"$WORK/demo.status"
else
    wait "$pid"
    echo $? >"$WORK/demo.status"
fi
INSIDE
xvfb_start 1280x520x24 || exit 1
# The time-out ends a demo that hangs; beside a busy machine's load a run that passes took 40 s, so it leaves
# room. Stretched, it still ends before the gate's wall-clock limit would (lib/wait.sh's stretch).
timeout $(stretch 200) bash "$WORK/inside.sh" "$DEMO" "$WORK" "$(cd "$(dirname "$0")/lib" && pwd)"

fail=0
out=$WORK/demo.out
fails() {
    echo "FAIL: $*"
    fail=1
}
[ -n "${LFDEMO_SCREENSHOT:-}" ] && [ -f "$WORK/first.png" ] && cp "$WORK/first.png" "$LFDEMO_SCREENSHOT"
if ! grep -q '^ready' "$out" 2>/dev/null; then
    echo "FAIL: the demo did not report ready"
    cat "$WORK/demo.err" 2>/dev/null
    exit 1
fi
rect() { sed -n "s/^$1 $2 \([0-9]*\),\([0-9]*\) \([0-9]*\)x\([0-9]*\)\$/\1 \2 \3 \4/p" "$out"; }
source "$(dirname "$0")/lib/pixels.sh"

# Every pixel probed below, read from the grabs by one ImageMagick process each.
read -r bx by bw bh < <(rect bar StandardH)
read -r tx ty tw th < <(rect thumb StandardH)
read -r wx wy ww wh < <(rect bar WinXPH)
read -r ux uy uw uh < <(rect bar UltraFlatH)
# The Standard track after the thumb, counted from the bar's corner.
probes=() wants=() names=()
for lx in $((tx - bx + tw + 3)) $((tx - bx + tw + 4)) $((bw - 30)) $((bw - 29)); do
    for ly in 3 4 9; do
        if [ $(((lx + ly) % 2)) -eq 1 ]; then want="255,255,255"; else want="212,208,200"; fi
        probes+=("$((bx + lx)),$((by + ly))") wants+=("$want") names+=("Standard track at $lx,$ly")
    done
done
checked=${#probes[@]}
for p in "$wx,$((wy + 8))" "$((wx + 8)),$wy"; do
    probes+=("$p") wants+=("0,45,150") names+=("WinXP arrow border at $p")
done
probes+=("$ux,$((uy + 5))") wants+=("!10,36,106") names+=("the UltraFlat arrow before the pointer came")
mapfile -t got < <(pixels "$WORK/first.png" "${probes[@]}")
for i in "${!probes[@]}"; do
    if [ "${wants[$i]:0:1}" = "!" ]; then
        [ "${got[$i]:-}" != "${wants[$i]:1}" ] || fails "${names[$i]}: framed as hot (${got[$i]:-})"
    else
        [ "${got[$i]:-}" = "${wants[$i]}" ] || fails "${names[$i]}: ${got[$i]:-nothing}, expected ${wants[$i]}"
    fi
done
got=$(pixel "$WORK/hot.png" "$ux" $((uy + 5)))
[ "$got" = "10,36,106" ] || fails "hovered UltraFlat arrow's frame: $got, expected 10,36,106"

# The held arrow: code 0 at the press and repeated, then 8; each repeat no earlier than its timers allow (a
# millisecond of the clock's rounding aside).
held=$(sed -n '/^scroll FlatH /{s/^scroll FlatH \([0-9]*\) .*/\1/p}' "$out" | tr '\n' ' ')
zeros=$(grep -c '^scroll FlatH 0 ' "$out")
[ "$zeros" -ge 5 ] || fails "holding the arrow gave code 0 $zeros times: $held"
early=$(awk '$1 == "scroll" { zero = $2 == "FlatH" && $3 == 0; next }
    $1 == "time" && zero {
        if (n == 0) t0 = $2; else if ($2 - t0 < 400 + 60 * (n - 1) - 1) print "repeat " n " at " $2 - t0 " ms"
        ++n; zero = 0 }' "$out")
[ -z "$early" ] || fails "the held arrow repeated before its timers allow: $(echo $early)"
[ "$(grep '^scroll FlatH ' "$out" | tail -n 1 | cut -d' ' -f3)" = 8 ] || fails "the held arrow did not end with code 8: $held"

# The dragged thumb: tracking, the return, and the end at 0.
grep -q '^scroll StandardH 5 [1-9]' "$out" || fails "the dragged thumb did not track"
ends=$(grep -E '^scroll StandardH (4|8) ' "$out" | tr '\n' ' ')
[ "$ends" = "scroll StandardH 4 0 scroll StandardH 8 0 " ] || fails "the thumb released below the bar: $ends"
cells=$(tr '\n' ' ' <"$WORK/wheel" 2>/dev/null)
[ "$cells" = "cell 1 0 cell 2 0 cell 3 0 " ] || fails "a wheel turn over the grid: $cells, expected three lines down"
[ -f "$WORK/grid-changed" ] || fails "the grid's vertical bar did not change"
# The panned lines follow the wheel's three: rows 4, 5, 6 ... a line at a time (at the grid's end the last row
# may repeat: its last lines are less than a row), always column 0.
panned=$(grep '^cell ' "$out" | sed -n '4,$p' | tr '\n' ' ')
[ "$(cat "$WORK/panned" 2>/dev/null || echo 0)" -ge 8 ] || fails "panning the grid down scrolled $panned"
grep '^cell ' "$out" | sed -n '4,$p' | awk 'BEGIN { row = 3 } $3 != 0 || ($2 != row + 1 && $2 != row) || (NR == 1 && $2 != 4) { bad = 1 } { row = $2 } END { exit bad }' ||
    fails "panning the grid down: $panned, expected rows 4, 5, 6 ... in column 0"
[ "$(cat "$WORK/demo.status" 2>/dev/null)" = 0 ] || fails "the demo ended with $(cat "$WORK/demo.status" 2>/dev/null)"
grep -q '^closed' "$out" || fails "Escape did not close the window"
[ $fail -eq 0 ] && echo "ok: $checked track pixels, the WinXP and hot UltraFlat arrows, $zeros repeats of a held arrow ($(awk '$1 == "scroll" { zero = $2 == "FlatH" && $3 == 0; next } $1 == "time" && zero { printf "%s%d", n++ ? " " : "at ", $2 - (t0 ? t0 : (t0 = $2)) } END { print " ms" }' "$out")), a thumb drag that returned, a wheel turn over the grid, $(($(echo "$panned" | wc -w) / 3)) panned lines"
exit $fail
