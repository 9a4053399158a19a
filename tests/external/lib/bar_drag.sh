# The pointer drags of the checks that move command bars (sourced by them).
#
# bar_drag X1 Y1 X2 Y2: presses at X1,Y1, moves to X2,Y2 in six steps and, after resting there (a floating bar
# docks only once the mouse rested over a dock), releases.
bar_drag() {
    xdotool mousemove "$1" "$2" mousedown 1
    local s
    for s in 1 2 3 4 5 6; do
        xdotool mousemove $(($1 + ($3 - $1) * s / 6)) $(($2 + ($4 - $2) * s / 6))
        sleep 0.05
    done
    sleep 0.3
    xdotool mouseup 1
}

# bar_wait_window_at_point WANT X Y: waits (20 s at most: a loaded machine can take seconds to move a window
# the size of a toolbar) until the caller's window_at_point X Y names a window (WANT 1, which it prints) or
# none (WANT 0); fails when that does not come.
bar_wait_window_at_point() {
    BAR_WANT=$1 BAR_X=$2 BAR_Y=$3 BAR_WINDOW=""
    wait_until 20 bar_window_as_wanted || return 1
    [ "$BAR_WANT" = 0 ] || echo "$BAR_WINDOW"
}
bar_window_as_wanted() {
    BAR_WINDOW=$(window_at_point "$BAR_X" "$BAR_Y")
    if [ "$BAR_WANT" = 1 ]; then [ -n "$BAR_WINDOW" ]; else [ -z "$BAR_WINDOW" ]; fi
}
