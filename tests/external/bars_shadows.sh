#!/bin/bash
# The drop shadows of the command bars on a virtual X display: tools/barsdemo in the Flat style, its File menu
# opened with Alt+F, looked at in ImageMagick grabs (import).
# - translucent: with a compositing manager (xcompmgr) running, the four columns right of the open menu and the
#   four rows below it show what lay there before, each channel scaled by 1 - 60/255, 1 - 45/255, 1 - 30/255
#   and 1 - 15/255 from the edge outward (within one level); a right click on a pixel of the floating toolbar's
#   shadow (the toolbar moved over the form in the stored layout with crudini) reaches the form below it, whose
#   popup menu opens (the demo reports it); the compositor then stops, and the menu opened next has the opaque
#   strips.
# - opaque: without a compositor the menu has 2-pixel strips in the button-shadow colour right of and below it,
#   and the screen beyond them is as it was.
# - flat, office11, xp: in each style (xp with the blue scheme of the built-in visual style) the desktop run
#   places its windows and buttons as its headless render does and shows the render's colour at each button's
#   centre.
# $1 is the build folder; $2, when given, is the one part to do.
# Budget: 90 s
# Parts: translucent opaque flat office11 xp
set -u
BUILD=${1:?build folder}
PART=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/xvfb.sh"
source "$HERE/lib/barsdemo_check.sh"
barsdemo_need "$BUILD"
want() { [ -z "$PART" ] || [ "$PART" = "$1" ]; }
if want translucent; then
    for tool in xcompmgr crudini; do
        command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
    done
fi
barsdemo_setup
XCOMPMGR_PID=""
trap '[ -n "$XCOMPMGR_PID" ] && kill "$XCOMPMGR_PID" 2>/dev/null; barsdemo_stop; rm -rf "$BARS_WORK"' EXIT
export LC_ALL=C.UTF-8
OUT=$BARS_WORK/demo.out

# channel_at FILE.rgb X Y: the three channels, space-separated.
channels_at() { barsdemo_rgb_at "$1" "$2" "$3" | tr , ' '; }

# near EXPECTED_CHANNELS GOT_CHANNELS: each channel within one level.
near() {
    local e=($1) g=($2) i
    for i in 0 1 2; do
        [ $((e[i] - g[i])) -le 1 ] && [ $((g[i] - e[i])) -le 1 ] || return 1
    done
}

# menu_opened: the demo's last line about the File menu tells it open.
menu_opened() { [ "$(grep -E '^(menu|closed) siFile' "$OUT" | tail -n 1 | cut -d' ' -f1)" = menu ]; }

# open_file_menu: Alt+F on the form; the menu's bounds in mx my mw mh.
open_file_menu() {
    barsdemo_find_form
    focus_form
    xdotool key alt+f
    wait_until 10 menu_opened || barsdemo_fail "Alt+F opened no File menu"
    read -r mx my mw mh < <(barsdemo_rect menu siFile <(grep '^menu siFile ' "$OUT" | tail -n 1))
}

# shadow_seen KIND: one grab; the columns right of the menu's middle row and the rows below its middle column
# against the grab taken before the menu opened ($BARS_WORK/before.rgb). KIND translucent: scaled by the four
# levels; opaque: two pixels of button shadow, then the old screen. The last difference in $SHADOW_MISMATCH.
shadow_seen() {
    local kind=$1 i x y before got expected c
    local alphas=(60 45 30 15) shadow="128 128 128"
    barsdemo_grab
    SHADOW_MISMATCH=""
    for i in 0 1 2 3; do
        for at in "$((mx + mw + i)) $((my + mh / 2))" "$((mx + mw / 2)) $((my + mh + i))"; do
            read -r x y <<<"$at"
            before=$(channels_at "$BARS_WORK/before.rgb" "$x" "$y")
            got=$(channels_at "$BARS_WORK/shot.rgb" "$x" "$y")
            if [ "$kind" = translucent ]; then
                expected=""
                for c in $before; do
                    expected="$expected $(((c * (255 - alphas[i]) + 127) / 255))"
                done
            elif [ "$i" -lt 2 ]; then
                expected=$shadow
            else
                expected=$before
            fi
            near "$expected" "$got" || SHADOW_MISMATCH="${SHADOW_MISMATCH}at $x,$y the screen has ($got), expected ($expected); "
        done
    done
    [ -z "$SHADOW_MISMATCH" ]
}

# shadow_run KIND [OPTIONS...]: the Flat demo started, then shadow_check KIND.
shadow_run() {
    local kind=$1
    shift
    barsdemo_start --style flat "$@"
    shadow_check "$kind"
}

# shadow_check KIND: the screen before and with the File menu open.
shadow_check() {
    barsdemo_find_form
    xdotool mousemove "$BARS_PX" "$BARS_PY"
    # The screen once it has stopped changing: two grabs in a row alike (lib/wait.sh).
    wait_for_still "$BARS_WORK/before.png" 10 || barsdemo_fail "the screen did not settle"
    convert "$BARS_WORK/before.png" -depth 8 "rgb:$BARS_WORK/before.rgb" || barsdemo_fail "ImageMagick cannot convert the grab"
    open_file_menu
    wait_until 20 shadow_seen "$1" || barsdemo_fail "the File menu's $1 shadow: $SHADOW_MISMATCH"
    echo "$1: the File menu at ${mw}x$mh+$mx+$my casts its shadow"
}

if want translucent || want opaque; then
    xvfb_start "${BARS_W}x${BARS_H}x24" || exit 1
    export LOOMWICK_THEME=classic
fi

if want translucent; then
    xcompmgr >"$BARS_WORK/xcompmgr.log" 2>&1 &
    XCOMPMGR_PID=$!
    wait_until 10 bash -c 'xwininfo -root -tree 2>/dev/null | grep -q "\"xcompmgr\""' ||
        barsdemo_fail "xcompmgr did not start: $(cat "$BARS_WORK/xcompmgr.log")"
    # The floating toolbar moved over the form (its place in the stored layout, set with crudini), so that its
    # shadow lies over the form.
    LAYOUT=$BARS_WORK/layout.ini
    barsdemo_render layout --style flat --store ini "$LAYOUT"
    crudini --set "$LAYOUT" BarsDemoForm.xbBarManager1.Bar2 FloatLeft 300 &&
        crudini --set "$LAYOUT" BarsDemoForm.xbBarManager1.Bar2 FloatTop 250 || barsdemo_fail "crudini cannot move the floating toolbar"
    shadow_run translucent --store ini "$LAYOUT"
    # A right click on the floating toolbar's shadow reaches the form: its popup menu opens.
    xdotool key Escape
    barsdemo_wait_line '^closed siFile' 10 || barsdemo_fail "Escape did not close the File menu"
    read -r fx fy fw fh < <(barsdemo_rect window floating "$OUT")
    read -r ox oy ow oh < <(barsdemo_rect window form "$OUT")
    sx=$((fx + fw + 1)) sy=$((fy + fh / 2))
    [ "$sx" -lt $((ox + ow)) ] && [ "$sy" -lt $((oy + oh)) ] ||
        barsdemo_fail "the floating toolbar's shadow at $sx,$sy does not lie over the form"
    xdotool mousemove "$sx" "$sy" click 3
    barsdemo_wait_line '^menu pumFrames ' 10 ||
        barsdemo_fail "a right click on the floating toolbar's shadow at $sx,$sy did not reach the form"
    echo "translucent: a right click on the shadow at $sx,$sy opened the form's popup menu"
    xdotool key Escape
    # The compositor stops while the demo runs: the menu opened next has opaque strips.
    kill "$XCOMPMGR_PID" 2>/dev/null
    wait "$XCOMPMGR_PID" 2>/dev/null
    XCOMPMGR_PID=""
    wait_until 10 bash -c '! xwininfo -root -tree 2>/dev/null | grep -q "\"xcompmgr\""'
    shadow_check opaque
    barsdemo_stop
fi

if want opaque; then
    : >"$OUT"
    shadow_run opaque
    barsdemo_stop
fi

# ---- Each style as its render paints it.
for style in flat office11 xp; do
    want "$style" || continue
    if [ "$style" = xp ]; then
        export LOOMWICK_THEME=blue
    else
        export LOOMWICK_THEME=classic
    fi
    barsdemo_render "$style" --style "$style"
    [ -n "${DISPLAY:-}" ] && [ -n "${XVFB_PID:-}" ] || { xvfb_start "${BARS_W}x${BARS_H}x24" || exit 1; }
    : >"$OUT"
    barsdemo_start --style "$style"
    barsdemo_same_places "$style"
    barsdemo_compare_pixels "$style" ""
    echo "$style: the desktop places and paints its $BARS_POINTS buttons as the render"
    barsdemo_stop
done
echo "ok: bars shadows${PART:+, $PART}"
