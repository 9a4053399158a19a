#!/bin/bash
# The customizing form of the command bars' demonstration (tools/barsdemo --customize) on a virtual X display:
# xdotool finds the form by its title and the demo prints its client size (366 x 310); a click on the "Frames"
# line's check box hides the floating toolbar and another shows it again (xwininfo); New with a typed name
# brings a new floating toolbar window; on the Commands page a selected command without a glyph shows its glyph
# cell (inside the focus rectangle 2 pixels in) in the selection colour (10,36,106) in an ImageMagick grab; a command dragged from the list onto the
# docked toolbar and a docked link dragged onto the floating toolbar are among those bars' links the demo
# prints when the form's Close ends it.
# $1 is the build folder.
# Budget: 60 s
# Serial
set -u
BUILD=${1:?build folder}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/xvfb.sh"
source "$HERE/lib/bar_drag.sh"
source "$HERE/lib/barsdemo_check.sh"
barsdemo_need "$BUILD"
barsdemo_setup
OUT=$BARS_WORK/demo.out

xvfb_start "${BARS_W}x${BARS_H}x24" || exit 1
barsdemo_start --customize

# The form: found by its title, its client size as the layout gives it.
barsdemo_wait_customize
grep -q '^customize .* client 366x310$' "$OUT" || barsdemo_fail "the form's client is not 366x310: $(grep '^customize ' "$OUT")"

centre() { echo $(($1 + $3 / 2)) $(($2 + $4 / 2)); }
click() { xdotool mousemove "$1" "$2" click 1; }

# The floating toolbar goes with its check box and comes back with it.
read -r fx fy fw fh < <(barsdemo_rect window floating "$OUT")
floating=$(barsdemo_wait_window_at "$fx" "$fy" "$fw" "$fh")
[ -n "$floating" ] && barsdemo_viewable "$floating" || barsdemo_fail "the floating toolbar is not shown while customizing"
read -r lx ly lw lh < <(barsdemo_rect toolbar Frames "$OUT")
[ -n "${lh:-}" ] || barsdemo_fail "no toolbar line Frames printed"
click $((lx + lh / 2)) $((ly + lh / 2))
wait_until 10 eval '! barsdemo_viewable "$floating"' || barsdemo_fail "the floating toolbar stays after its check was cleared"
click $((lx + lh / 2)) $((ly + lh / 2))
# Hidden, the bar freed its window: shown again it makes a new one in the same place.
wait_until 10 barsdemo_shown_at "$fx" "$fy" "$fw" "$fh" || barsdemo_fail "the floating toolbar does not come back with its check"
echo "toolbars: the Frames check hides and shows the floating toolbar"

# New, a typed name and Return: a new floating toolbar window.
before=$(barsdemo_top_level)
read -r nx ny nw nh < <(barsdemo_rect control New "$OUT")
click $(centre "$nx" "$ny" "$nw" "$nh")
wait_until 10 eval 'xdotool search --name "^Add Toolbar$" >/dev/null 2>&1' || barsdemo_fail "New opened no \"Add Toolbar\" dialog"
xdotool key ctrl+a type Stills
xdotool key Return
new_window() {
    local id rest
    while read -r id rest; do
        grep -q "^$id " <<<"$before" && continue
        barsdemo_viewable "$id" && ! xwininfo -id "$id" | grep -q '"Customize"\|"Add Toolbar"' && { NEW=$id; return 0; }
    done < <(barsdemo_top_level)
    return 1
}
NEW=""
wait_until 10 new_window || barsdemo_fail "no new toolbar window after New (top level: $(barsdemo_top_level | tr '\n' '|'))"
echo "new: toolbar window $NEW"

# The Commands page: a click selects the command About, which has no glyph: its cell has the selection colour.
read -r tx ty tw th < <(barsdemo_rect tab 1 "$OUT")
click $(centre "$tx" "$ty" "$tw" "$th")
read -r ax ay aw ah < <(barsdemo_rect command About "$OUT")
[ -n "${ah:-}" ] || barsdemo_fail "no command line About printed"
click $((ax + 100)) $((ay + ah / 2))
cell_selected() {
    local n
    n=$(wait_pixel_count "$BARS_WORK/cell.png" 'rgb(10,36,106)' "18x15+$((ax + 3))+$((ay + 3))")
    [ "${n:-0}" -eq $((18 * 15)) ]
}
wait_for_grab "$BARS_WORK/cell.png" 10 cell_selected ||
    barsdemo_fail "the selected command's glyph cell is not (10,36,106): $(convert "$BARS_WORK/cell.png" -crop "18x15+$((ax + 3))+$((ay + 3))" +repage -format %c histogram:info:- | sort -rn | head -n 2 | tr '\n' ' ')"
echo "commands: the selected glyphless command's cell is in the selection colour"

# The command Help dragged onto the docked toolbar after its last button; the docked link miNew onto the
# floating toolbar after its last button.
read -r hx hy hw hh < <(barsdemo_rect command Help "$OUT")
read -r ex ey ew eh < <(barsdemo_rect button miAbout "$OUT")
bar_drag $((hx + 100)) $((hy + hh / 2)) $((ex + ew - 4)) $((ey + eh / 2))
read -r bx by bw bh < <(barsdemo_rect button miNew "$OUT")
read -r rx ry rw rh < <(barsdemo_rect button miFrameRemove "$OUT")
bar_drag $((bx + bw / 2)) $((by + bh / 2)) $((rx + rw - 4)) $((ry + rh / 2))

# Close ends the demo, which prints its bars.
read -r cx cy cw ch < <(barsdemo_rect control Close "$OUT")
click $(centre "$cx" "$cy" "$cw" "$ch")
wait_until 20 eval '! kill -0 "$BARS_PID" 2>/dev/null' || barsdemo_fail "the demo did not end with the form's Close"
wait "$BARS_PID"
status=$?
BARS_PID=""
[ "$status" -eq 0 ] || barsdemo_fail "the demo ended with status $status"
tools=$(grep '^bar Tools ' "$OUT")
frames=$(grep '^bar Frames ' "$OUT")
grep -q ' siHelp' <<<"$tools" || barsdemo_fail "the dragged command is not on the docked toolbar: $tools"
grep -q ' miNew' <<<"$frames" || barsdemo_fail "the dragged link is not on the floating toolbar: $frames"
grep -q ' miNew' <<<"$tools" && barsdemo_fail "the moved link stayed on the docked toolbar: $tools"
grep -q '^bar Stills visible' "$OUT" || barsdemo_fail "no visible toolbar Stills: $(grep '^bar ' "$OUT" | tr '\n' '|')"
echo "drags: $tools | $frames"
echo "bars customize: as expected"
