# ikview on the virtual display, for the checks of the single-image view (sourced by the scripts they run
# under Xvfb, with TOOL and WORK set):
#   ikview_start NAME ARGS...   runs ikview with ARGS in the background, its output in WORK/NAME.out and its
#                               messages in WORK/NAME.err, and waits up to 10 s for its "ready" line (what
#                               a check then reads on the screen it waits for through lib/wait.sh, sourced here)
#   ikview_stop NAME            ends it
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
    kill "$(cat "$WORK/$1.pid")" 2>/dev/null
    wait "$(cat "$WORK/$1.pid")" 2>/dev/null
}
