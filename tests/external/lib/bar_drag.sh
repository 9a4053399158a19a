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

# bar_wait_window_at_point WANT X Y: polls (5 s at most) the caller's window_at_point X Y until it names a
# window (WANT 1, which it prints) or none (WANT 0); fails when that does not come.
bar_wait_window_at_point() {
    local want=$1 _ w
    for _ in $(seq 50); do
        w=$(window_at_point "$2" "$3")
        if [ "$want" = 1 ] && [ -n "$w" ]; then echo "$w"; return 0; fi
        if [ "$want" = 0 ] && [ -z "$w" ]; then return 0; fi
        sleep 0.1
    done
    return 1
}
