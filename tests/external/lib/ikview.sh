# ikview on the virtual display, for the checks of the single-image view (sourced by the scripts they run
# under Xvfb, with TOOL and WORK set):
#   ikview_start NAME ARGS...   runs ikview with ARGS in the background, its output in WORK/NAME.out and its
#                               messages in WORK/NAME.err, and waits up to 10 s for its "ready" line (what
#                               a check then reads on the screen it waits for through lib/wait.sh, sourced here)
#   ikview_stop NAME            ends it as a user does (Alt+F4 on its window), killing it only when it is still
#                               there 10 s later; its exit status ("killed" when it was killed) goes to
#                               WORK/NAME.status and is the function's: a sanitizer's report at the end shows
source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

ikview_start() {
    local name=$1
    shift
    "$TOOL" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" &
    echo $! >"$WORK/$name.pid"
    wait_until 10 ikview_ready "$name"
}
# ikview_ready NAME: the program said "ready", or it ended (nothing more to wait for).
ikview_ready() {
    grep -q '^ready' "$WORK/$1.out" || ! kill -0 "$(cat "$WORK/$1.pid")" 2>/dev/null
}

ikview_stop() {
    local pid window status
    pid=$(cat "$WORK/$1.pid")
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
    if [ -n "$window" ]; then
        xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window" 2>/dev/null
        xdotool key alt+F4
    fi
    if wait_until 10 ikview_ended "$pid"; then
        wait "$pid"
        status=$?
    else
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        status=killed
    fi
    echo "$status" >"$WORK/$1.status"
    [ "$status" = 0 ]
}
ikview_ended() {
    ! kill -0 "$1" 2>/dev/null
}
