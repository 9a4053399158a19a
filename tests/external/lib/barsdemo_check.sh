# What the checks that run the command bars' demonstration (tools/barsdemo) share (sourced by them, after
# lib/xvfb.sh):
#
#     source "$(dirname "$0")/lib/xvfb.sh"
#     source "$(dirname "$0")/lib/barsdemo_check.sh"
#     barsdemo_need "$BUILD"            # skips (77) without Xvfb, xdotool, xwininfo or ImageMagick
#     barsdemo_setup                    # work folder $BARS_WORK, fresh configuration folders
#     barsdemo_render render [--menu siFile]   # $BARS_WORK/render.{out,bmp,rgb}, no display needed
#     xvfb_start ${BARS_W}x${BARS_H}x24
#     barsdemo_start [--style enhanced] # the desktop run with --bounds, its output in $BARS_WORK/demo.out
#     barsdemo_same_places render       # the desktop run prints the render's windows and buttons
#     barsdemo_compare_pixels render 'siFile/'   # the screen equals the render at those printed points
#
# The screen is $BARS_W x $BARS_H; the pointer rests at ($BARS_PX, $BARS_PY), off every window, whenever a
# picture is made, in both runs. Every wait is bounded; a failure shows the demo's output.

BARS_W=1024 BARS_H=768 BARS_PX=1020 BARS_PY=760
source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"
source "$(dirname "${BASH_SOURCE[0]}")/cleanup.sh"

barsdemo_need() {
    xvfb_need
    local tool
    for tool in xdotool xwininfo import convert od timeout; do
        command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
    done
    BARS_DEMO=$1/tools/barsdemo
    [ -x "$BARS_DEMO" ] || { echo "missing $BARS_DEMO: build the target tool_barsdemo"; exit 1; }
}

barsdemo_setup() {
    BARS_WORK=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-barsdemo.XXXXXX") || exit 1
    BARS_PID=""
    trap 'barsdemo_stop; rm -rf "$BARS_WORK"' EXIT
    cleanup_on_signals
    export XDG_RUNTIME_DIR=$BARS_WORK/runtime XDG_CONFIG_HOME=$BARS_WORK/config
    mkdir -p -m 700 "$XDG_RUNTIME_DIR" && mkdir -p "$XDG_CONFIG_HOME"
}

barsdemo_fail() {
    echo "FAIL: $*"
    local f
    for f in "$BARS_WORK"/*.out "$BARS_WORK"/demo.err; do
        [ -s "$f" ] && { echo "--- $(basename "$f"):"; tail -n 40 "$f"; }
    done
    exit 1
}

# barsdemo_render NAME [OPTIONS...]: the headless render into $BARS_WORK/NAME.out, NAME.bmp and NAME.rgb (raw
# 8-bit RGB as ImageMagick reads the BMP file). The render ends by itself (the headless screen fails a run
# that waits for input); no time limit of its own is shorter than the check's budget, which a loaded machine
# may need.
barsdemo_render() {
    local name=$1
    shift
    "$BARS_DEMO" --render "$BARS_WORK/$name.bmp" --screen "${BARS_W}x$BARS_H" \
        --pointer "$BARS_PX,$BARS_PY" "$@" >"$BARS_WORK/$name.out" 2>"$BARS_WORK/$name.err" ||
        barsdemo_fail "the render $name failed: $(tail -n 5 "$BARS_WORK/$name.err")"
    grep -q '^ready$' "$BARS_WORK/$name.out" || barsdemo_fail "the render $name did not finish"
    convert "$BARS_WORK/$name.bmp" -depth 8 "rgb:$BARS_WORK/$name.rgb" ||
        barsdemo_fail "ImageMagick cannot read the render $name"
}

# barsdemo_start [OPTIONS...]: the desktop run (pointer parked first), waiting for its "ready". The check ends
# it (barsdemo_stop), or its X server's end does: its own limit is only a last guard, longer than any budget.
barsdemo_start() {
    xdotool mousemove "$BARS_PX" "$BARS_PY"
    # The output file exists before the first look for "ready": the background run opens it only once forked.
    : >"$BARS_WORK/demo.out"
    "$BARS_DEMO" --bounds --seconds 600 "$@" >"$BARS_WORK/demo.out" 2>"$BARS_WORK/demo.err" &
    BARS_PID=$!
    wait_until 30 barsdemo_ready && return 0
    barsdemo_fail "the demo printed no bounds within 30 s"
}
barsdemo_ready() {
    grep -q '^ready$' "$BARS_WORK/demo.out" && return 0
    kill -0 "$BARS_PID" 2>/dev/null || barsdemo_fail "the demo ended early"
    return 1
}

barsdemo_stop() {
    if [ -n "${BARS_PID:-}" ]; then
        kill "$BARS_PID" 2>/dev/null
        wait "$BARS_PID" 2>/dev/null
        BARS_PID=""
    fi
}

# barsdemo_same_places NAME: the desktop run's window and button lines equal those of the render NAME.
barsdemo_same_places() {
    diff <(grep -E '^(window|button) ' "$BARS_WORK/$1.out") <(grep -E '^(window|button) ' "$BARS_WORK/demo.out") ||
        barsdemo_fail "the desktop run places its windows otherwise than the render"
}

# barsdemo_rect KIND NAME FILE: "X Y W H" of the first line "KIND NAME X,Y WxH" (window, button, menu, entry).
barsdemo_rect() {
    sed -n "s|^$1 $2 \(-\?[0-9]*\),\(-\?[0-9]*\) \([0-9]*\)x\([0-9]*\)$|\1 \2 \3 \4|p" "$3" | head -n 1
}

# barsdemo_wait_line PATTERN [SECONDS]: waits (default 5 s) for a line of the demo's output matching PATTERN.
barsdemo_wait_line() {
    wait_until "${2:-5}" grep -qE "$1" "$BARS_WORK/demo.out"
}

# barsdemo_top_level: the root's children from "xwininfo -root -tree" (the lines indented by five spaces), as
# "ID WxH X Y".
barsdemo_top_level() {
    xwininfo -root -tree 2>/dev/null |
        sed -n 's/^     \(0x[0-9a-f]*\) .* \([0-9]*x[0-9]*\)+-\?[0-9]*+-\?[0-9]*  +\(-\?[0-9]*\)+\(-\?[0-9]*\)$/\1 \2 \3 \4/p'
}

# barsdemo_window_at X Y W H: the id of the top-level window with exactly those bounds, or nothing.
barsdemo_window_at() {
    barsdemo_top_level | awk -v g="$3x$4" -v x="$1" -v y="$2" '$2 == g && $3 == x && $4 == y { print $1; exit }'
}

# barsdemo_wait_window_at X Y W H: waits (5 s at most) for a viewable top-level window with exactly those
# bounds; prints the id found last (a window not shown yet, or nothing).
barsdemo_wait_window_at() {
    BARS_FOUND=""
    wait_until 5 barsdemo_shown_at "$@"
    echo "$BARS_FOUND"
}
barsdemo_shown_at() {
    BARS_FOUND=$(barsdemo_window_at "$@")
    [ -n "$BARS_FOUND" ] && barsdemo_viewable "$BARS_FOUND"
}

# barsdemo_viewable ID: the window is mapped and visible.
barsdemo_viewable() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# barsdemo_override_redirect ID
barsdemo_override_redirect() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Override Redirect State: yes'
}

# barsdemo_rgb_at FILE.rgb X Y: "R,G,B" of a raw 8-bit RGB picture of the screen's width.
barsdemo_rgb_at() {
    od -An -tu1 -j $((($3 * BARS_W + $2) * 3)) -N 3 "$1" | awk '{ printf "%d,%d,%d", $1, $2, $3 }'
}

# barsdemo_grab: the screen in $BARS_WORK/shot.png and as raw 8-bit RGB in $BARS_WORK/shot.rgb.
barsdemo_grab() {
    import -window root "$BARS_WORK/shot.png" 2>/dev/null || barsdemo_fail "no screen grab"
    convert "$BARS_WORK/shot.png" -depth 8 "rgb:$BARS_WORK/shot.rgb" || barsdemo_fail "ImageMagick cannot convert the grab"
}

# barsdemo_compare_pixels NAME PREFIX: grabs the screen and compares it, at every "point PREFIX..." line of the
# render NAME, with the colour printed there, which must also be the colour of the render's BMP file. A loaded
# machine may show a window before it painted it: the screen is grabbed again until it agrees, for 20 s at
# most (lib/wait.sh). Sets BARS_POINTS to the number of points compared.
barsdemo_compare_pixels() {
    BARS_MISMATCH=""
    wait_until 20 barsdemo_pixels_agree "$1" "$2" || barsdemo_fail "$BARS_MISMATCH"
}

# barsdemo_pixels_agree NAME PREFIX: one grab and comparison of barsdemo_compare_pixels; the last difference
# in $BARS_MISMATCH.
barsdemo_pixels_agree() {
    local name=$1 prefix=$2 _ point at colour x y grabbed rendered
    barsdemo_grab
    BARS_POINTS=0
    BARS_MISMATCH=""
    while read -r _ point at colour; do
        case $point in "$prefix"*) ;; *) continue ;; esac
        x=${at%,*} y=${at#*,}
        rendered=$(barsdemo_rgb_at "$BARS_WORK/$name.rgb" "$x" "$y")
        [ "$rendered" = "$colour" ] ||
            barsdemo_fail "the render's BMP has $rendered at $point's centre $at, the demo printed $colour"
        grabbed=$(barsdemo_rgb_at "$BARS_WORK/shot.rgb" "$x" "$y")
        [ "$grabbed" = "$colour" ] || BARS_MISMATCH="the screen has $grabbed at $point's centre $at, the render $colour"
        BARS_POINTS=$((BARS_POINTS + 1))
    done < <(grep '^point ' "$BARS_WORK/$name.out")
    [ -z "$BARS_MISMATCH" ]
}

# barsdemo_wait_customize: waits (10 s at most) for the viewable customizing form ("Customize", started by
# --customize), its id in $customize.
barsdemo_wait_customize() {
    customize=""
    wait_until 10 barsdemo_customize_shown || barsdemo_fail "no viewable window \"Customize\""
}
barsdemo_customize_shown() {
    customize=$(xdotool search --name '^Customize$' 2>/dev/null | head -n 1)
    [ -n "$customize" ] && barsdemo_viewable "$customize"
}

# barsdemo_find_form: waits for the demo's form on the screen, its id in $form; defines focus_form (the desktop's
# focus on the form), popups (the viewable override-redirect top-level windows, "ID WxH X Y" a line), new_popup
# BEFORE (waits for such a window that BEFORE, a popups listing, lacks) and gone ID (waits for it to go).
barsdemo_find_form() {
    form=""
    wait_until 20 barsdemo_form_shown || barsdemo_fail "no window \"Loomwick command bars\""
}
barsdemo_form_shown() {
    form=$(xdotool search --name '^Loomwick command bars$' 2>/dev/null | head -n 1)
    [ -n "$form" ] && barsdemo_viewable "$form"
}
# focus_form: gives the form the desktop's focus and waits until the desktop says it has it.
focus_form() {
    xdotool windowfocus --sync "$form" 2>/dev/null || xdotool windowfocus "$form"
    wait_until 10 barsdemo_form_focused || barsdemo_fail "the form did not take the focus"
}
barsdemo_form_focused() {
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$form" ]
}
popups() {
    local id rest
    while read -r id rest; do
        barsdemo_override_redirect "$id" && barsdemo_viewable "$id" && echo "$id $rest"
    done < <(barsdemo_top_level)
}
# new_popup BEFORE: waits (20 s at most) for a popup that BEFORE lacks and, once the popups have stopped
# changing (5 s at most), prints the largest such popup. A menu comes with the strips of its shadow, windows
# of their own (bars/xbBarShadow.h) that a busy machine may show well before the menu or after it: the first
# new window can be a strip, and a strip of the menu before can come late.
new_popup() {
    BARS_NEW_POPUP=""
    BARS_POPUPS_SEEN=""
    wait_until 20 barsdemo_popup_added "$1" || return 1
    wait_until 5 barsdemo_popups_settled
    barsdemo_popup_added "$1"
    echo "$BARS_NEW_POPUP"
}
barsdemo_popup_added() {
    BARS_NEW_POPUP=$(popups | grep -vxF -f <(printf '%s\n' "$1") |
        awk '{ split($2, size, "x"); print size[1] * size[2], $0 }' | sort -rn | head -n 1 | cut -d' ' -f2-)
    [ -n "$BARS_NEW_POPUP" ]
}
# barsdemo_popups_settled: whether the popups are as they were at the last call.
barsdemo_popups_settled() {
    local now
    now=$(popups)
    [ "$now" = "$BARS_POPUPS_SEEN" ] && return 0
    BARS_POPUPS_SEEN=$now
    return 1
}
# gone ID: waits (20 s at most) until the window is no longer shown.
gone() {
    wait_until 20 barsdemo_hidden "$1"
}
barsdemo_hidden() {
    ! barsdemo_viewable "$1"
}

# barsdemo_scheme NAME: "R,G,B" of the system colour NAME (HIGHLIGHT, BTNFACE, BTNHIGHLIGHT ...) of the classic
# scheme the demo shows, as build/tools/barsgallery reports it from the same built-in scheme (run once a check).
barsdemo_scheme() {
    if [ ! -s "$BARS_WORK/gallery.txt" ]; then
        mkdir -p "$BARS_WORK/gallery"
        "$(dirname "$BARS_DEMO")/barsgallery" enhanced classic "$BARS_WORK/gallery" >"$BARS_WORK/gallery.txt" 2>/dev/null ||
            barsdemo_fail "build/tools/barsgallery did not run: build the target tool_barsgallery"
    fi
    sed -n "s/^sys $1 //p" "$BARS_WORK/gallery.txt"
}

# barsdemo_wait_colour R,G,B MIN X Y W H: grabs the screen (into $BARS_WORK/shot.png) until at least MIN pixels of
# that area have the colour, for 20 s at most: a row the pointer or the keyboard made the selected one, an edit
# whose text a click selected.
barsdemo_wait_colour() {
    wait_for_pixels "$BARS_WORK/shot.png" 20 "rgb($1)" "$2" "$5x$6+$3+$4"
}
