#!/bin/bash
# The command bars' painting, checked against colours worked out without the bar library: build/tools/barsgallery
# draws the bars (menu bar, toolbar buttons in each state, truncated bars, an open menu, a floating bar, a dock
# of two rows, a hint) in the Standard and the Enhanced family and in three colour schemes (the built-in one, a
# white and a black button face); ImageMagick reads its BMP files and bars_painters.py, written from the drawing
# rules alone, derives from each scheme's system colours the fade mix, the embossed pairs, the etched
# separators, the rarely-used band, the end-mark triangle and the check mark's strokes, and compares them at
# the places the gallery printed.
# Then the desktop: build/tools/barsdemo runs under Xvfb through the Qt screen and places its windows and buttons
# where its headless render does; an ImageMagick screenshot of it shows, at the centre of each of its buttons,
# the colour the render has there; and with the pointer resting on a toolbar button (xdotool) an override-redirect
# window turns up about 20 pixels below the pointer (xwininfo), not before the hint's second has passed, and
# goes by itself, not before its ten seconds of showing have. A busy machine only delays timers, so the times
# are checked from below; from above they are only bounded (15 s to show, 40 s to go, both stretched:
# lib/wait.sh). The times are the X server's: the pointer's move onto the button, the hint's map and its unmap
# come from its record (lib/screen_record.sh), however late the check looks.
# $1 is the build folder; $2, when given, is the one part to do: a style and scheme ("enhanced-white") or
# "desktop" (CTest runs each part as an entry of its own).
# Budget: 120 s
# Parts: standard-classic standard-white standard-black enhanced-classic enhanced-white enhanced-black desktop
set -u
BUILD=${1:?build folder}
PART=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
GALLERY=$BUILD/tools/barsgallery
DEMO=$BUILD/tools/barsdemo
for tool in convert python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x "$GALLERY" ] || { echo "missing $GALLERY: build the target tool_barsgallery"; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-barspainters.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail=0

for style in standard enhanced; do
    for scheme in classic white black; do
        [ -z "$PART" ] || [ "$PART" = "$style-$scheme" ] || continue
        dir=$WORK/$style-$scheme
        mkdir -p "$dir"
        if ! "$GALLERY" "$style" "$scheme" "$dir" >"$dir.txt" 2>"$dir.err"; then
            echo "FAIL: barsgallery $style $scheme"; cat "$dir.err"; fail=1; continue
        fi
        python3 "$HERE/bars_painters.py" "$style" "$dir.txt" "$dir" || fail=1
    done
done

# ---- The desktop
if [ -n "$PART" ] && [ "$PART" != desktop ]; then
    [ "$fail" = 0 ] && echo "ok: bars painters, $PART"
    exit $fail
fi
source "$HERE/lib/xvfb.sh"
source "$HERE/lib/barsdemo_check.sh"
source "$HERE/lib/screen_record.sh"
desktop_tools_missing=""
for tool in Xvfb xdotool xwininfo import od timeout; do
    command -v "$tool" >/dev/null 2>&1 || desktop_tools_missing="$desktop_tools_missing $tool"
done
if [ -n "$desktop_tools_missing" ]; then
    echo "skipped the desktop part: missing$desktop_tools_missing"
    exit $fail
fi
BARS_DEMO=$DEMO
[ -x "$BARS_DEMO" ] || { echo "missing $BARS_DEMO: build the target tool_barsdemo"; exit 1; }
barsdemo_setup
trap 'barsdemo_stop; rm -rf "$BARS_WORK" "$WORK"' EXIT
export LC_ALL=C.UTF-8
# Both runs in the classic look, so that the render and the desktop draw with the same colours.
export LOOMWICK_THEME=classic

barsdemo_render render --style enhanced
# The render shows a colour at the centre of each of its buttons, and of nothing else.
[ -n "$(grep '^point ' "$BARS_WORK/render.out")" ] &&
    [ "$(awk '$1 == "point" { print $2 }' "$BARS_WORK/render.out" | sort -u)" = \
        "$(awk '$1 == "button" { print $2 }' "$BARS_WORK/render.out" | sort -u)" ] ||
    barsdemo_fail "the render's points are not its buttons' centres"
xvfb_start "${BARS_W}x${BARS_H}x24" || exit 1
barsdemo_start --style enhanced
barsdemo_same_places render
# The screenshot at each button's centre on the desktop has the render's colour at that button's centre.
barsdemo_compare_pixels render ""
echo "desktop and render agree at $BARS_POINTS button centres"

# The hint of the first docked button: the pointer rests on its centre.
read -r name bx by bw bh < <(sed -n 's/^button \([A-Za-z0-9]*\) \([0-9-]*\),\([0-9-]*\) \([0-9]*\)x\([0-9]*\)$/\1 \2 \3 \4 \5/p' \
    "$BARS_WORK/demo.out" | head -n 1)
if [ -n "${name:-}" ]; then
    px=$((bx + bw / 2)) py=$((by + bh / 2))
    screen_record_start "$WORK/hint.rec" || barsdemo_fail "the screen record did not start: $(cat "$WORK/hint.rec.err")"
    # The pointer comes onto the button, which the bar shows hot (its area differs from a grab made before),
    # then rests on its centre. The hint's second counts from the pointer's coming onto the button.
    wait_grab "$WORK/cold.png"
    xdotool mousemove $((px - 3)) $((py - 3))
    wait_for_change "$WORK/hot.png" "$WORK/cold.png" 15 "${bw}x${bh}+${bx}+${by}" ||
        echo "the button did not turn hot under the pointer" >&2
    xdotool mousemove "$px" "$py"
    # From the record: when the pointer came onto the button; an override-redirect window mapped after that
    # about 20 pixels below the pointer ("id time"); its unmap.
    came() { awk -v x=$((px - 3)) -v y=$((py - 3)) '$2 == "motion" && $3 == x && $4 == y { print $1; exit }' "$WORK/hint.rec"; }
    hint_mapped() {
        hint=$(awk -v x=$((px - 3)) -v y=$((py - 3)) -v py="$py" '$2 == "motion" && $3 == x && $4 == y { came = 1 }
            came && $2 == "map" && $8 == "override" { d = $5 - (py + 20); if (d < 0) d = -d; if (d <= 4) { print $3, $4, $5, $1; exit } }' \
            "$WORK/hint.rec")
        [ -n "$hint" ]
    }
    hint_unmapped() {
        gone_at=$(awk -v id="${hint%% *}" -v at="${hint##* }" '$1 >= at && $2 == "unmap" && $3 == id { print $1; exit }' \
            "$WORK/hint.rec")
        [ -n "$gone_at" ]
    }
    hint="" gone_at=""
    wait_until 15 hint_mapped && wait_until 40 hint_unmapped
    screen_record_stop || barsdemo_fail "the screen record failed"
    start=$(came)
    echo "came $px,$py at ${start:-?} ms; hint ${hint:-none}; gone at ${gone_at:-never} (server time)" >"$WORK/hint.out"
fi
barsdemo_stop

# The hint: about 20 pixels below the pointer, shown 1000 ms after the pointer came onto the button (less 100 ms,
# as a coarse timer may fire a little early) and gone after the 10 s it shows.
cat "$WORK/hint.out" 2>/dev/null
read -r start hint_at gone_at < <(sed -n \
    's/^came .* at \([0-9]*\) ms; hint 0x[0-9a-f]* -*[0-9]* -*[0-9]* \([0-9]*\); gone at \([0-9a-z]*\) .*/\1 \2 \3/p' \
    "$WORK/hint.out" 2>/dev/null)
if [ -z "${hint_at:-}" ]; then
    echo "FAIL: no override-redirect window about 20 pixels below the resting pointer"; fail=1
else
    [ $((hint_at - start)) -ge 900 ] || { echo "FAIL: the hint came after $((hint_at - start)) ms, before its second"; fail=1; }
    if [ "$gone_at" = never ]; then
        echo "FAIL: the hint was still there after $(stretch 40) s"; fail=1
    else
        [ $((gone_at - start)) -ge 10000 ] ||
            { echo "FAIL: the hint went $((gone_at - start)) ms after the pointer came, before its ten seconds"; fail=1; }
    fi
fi
[ "$fail" = 0 ] && echo "ok: bars painters"
exit $fail
