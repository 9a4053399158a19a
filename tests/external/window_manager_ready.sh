#!/bin/bash
# A window mapped as soon as the checks' window manager is said to manage is shown: openbox, started anew on
# one virtual X display through lib/window_manager.sh, eight times in a row. In each round two xmessage
# windows (a program's windows, as qt_window_manager.sh starts its panel) are mapped again the moment the
# helper returns, and each must show, managed (viewable, WM_STATE Normal), within 10 s (stretched). openbox
# names itself on the root window before it has finished starting, and a window mapped in that moment is
# never managed: with WINDOW_MANAGER_WAIT=named the helper waits only for that name, as the checks once did,
# and this check then loses windows in some rounds (it says how they stand: unmapped, the root window their
# parent).
# $1 (the build folder) is not used.
# Budget: 60 s
set -u
ROUNDS=8
# Where the windows of a round stand.
PLACES=(+700+650 +100+100)
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/xvfb.sh"
source "$HERE/lib/window_manager.sh"
xvfb_need
RULE=${WINDOW_MANAGER_WAIT:-managed}
tools=(xmessage xdotool xprop xwininfo)
[ "$RULE" = named ] && tools+=(wmctrl)
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
window_manager_need openbox

WORK=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-wm-ready.XXXXXX") || exit 1
trap 'rm -rf "$WORK"' EXIT
cleanup_on_signals
xvfb_start 1024x768x24 || exit 1

# shown ID: the window shows and the window manager manages it ($STATE says how it stands).
shown() {
    local info wm_state map=? parent=? managed=none
    STATE="gone"
    info=$(xwininfo -id "$1" -children -stats 2>/dev/null) || return 1
    wm_state=$(xprop -id "$1" WM_STATE 2>/dev/null)
    [[ $info =~ Map\ State:\ ([A-Za-z]*) ]] && map=${BASH_REMATCH[1]}
    [[ $info =~ Parent\ window\ id:\ ([^$'\n']*) ]] && parent=${BASH_REMATCH[1]}
    [[ $wm_state =~ window\ state:\ ([A-Za-z]*) ]] && managed=${BASH_REMATCH[1]}
    STATE="$map, parent $parent, WM_STATE $managed"
    [ "$map" = IsViewable ] && [ "$managed" = Normal ]
}
# all_shown: every window of the round shows, managed ($MISSING says how those that do not stand).
all_shown() {
    local i
    MISSING=()
    for i in "${!IDS[@]}"; do
        shown "${IDS[i]}" || MISSING+=("window $((i + 1)): $STATE;")
    done
    [ ${#MISSING[@]} = 0 ]
}
# all_there ROUND: the round's windows show (on the bare display); their ids in IDS.
all_there() {
    local i
    IDS=()
    for i in "${!PLACES[@]}"; do
        wait_window_named "round $1 window $((i + 1))" || return 1
        IDS+=("$WAIT_WINDOW")
    done
}
ended() {
    ! kill -0 "$1" 2>/dev/null
}

# Each round: the windows are shown on the bare display and hidden again (unmapped) before openbox starts, and
# one xdotool maps them again right after the helper returns: a few milliseconds after, sooner than a program
# started then maps a window (xmessage takes 60 to 100 ms for it on a quiet machine, longer than the moment
# in which openbox loses map requests, some 40 to 60 ms there). The helper's waits look on a quick pace
# (WAIT_PACE) so that a wait that returns too early returns within that moment.
mapped=0 lost=0
for ((round = 1; round <= ROUNDS; round++)); do
    pids=()
    for i in "${!PLACES[@]}"; do
        xmessage -title "round $round window $((i + 1))" -geometry "${PLACES[i]}" 'a panel' 2>>"$WORK/xmessage.err" &
        pids+=($!)
    done
    wait_until 10 all_there "$round" || { echo "FAIL: round $round: the xmessage windows did not show"; exit 1; }
    unmap=() map=()
    for id in "${IDS[@]}"; do
        unmap+=(windowunmap --sync "$id") map+=(windowmap "$id")
    done
    xdotool "${unmap[@]}"
    if ! WAIT_PACE=0.02 window_manager_start openbox "$WORK" "$RULE"; then
        echo "FAIL: round $round: $WINDOW_MANAGER_FAILURE"
        exit 1
    fi
    xdotool "${map[@]}"
    mapped=$((mapped + ${#IDS[@]}))
    if ! wait_until 10 all_shown; then
        lost=$((lost + ${#MISSING[@]}))
        echo "round $round: not shown within $(stretch 10) s: ${MISSING[*]}"
    fi
    kill "${pids[@]}" "$WINDOW_MANAGER_PID" 2>/dev/null
    for pid in "${pids[@]}" "$WINDOW_MANAGER_PID"; do
        wait_until 10 ended "$pid" || { echo "FAIL: process $pid did not end"; exit 1; }
        wait "$pid" 2>/dev/null
    done
done
if [ "$lost" != 0 ]; then
    echo "FAIL: $lost of $mapped windows mapped right after openbox started (waited for: $RULE) were not shown"
    exit 1
fi
echo "ok: $mapped of $mapped windows mapped right after openbox started (waited for: $RULE) shown, managed"
