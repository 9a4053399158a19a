# ikview on the virtual display, for the checks of the single-image view (sourced by the scripts they run
# under Xvfb, with TOOL and WORK set):
#   ikview_start NAME ARGS...   runs ikview with ARGS in the background, its output in WORK/NAME.out and its
#                               messages in WORK/NAME.err, and waits up to 10 s for its "ready" line
#   ikview_stop NAME            ends it
ikview_start() {
    local name=$1
    shift
    "$TOOL" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" &
    echo $! >"$WORK/$name.pid"
    for _ in $(seq 100); do
        sleep 0.1
        grep -q '^ready' "$WORK/$name.out" && break
        kill -0 "$(cat "$WORK/$name.pid")" 2>/dev/null || break
    done
    sleep 0.5
}

ikview_stop() {
    kill "$(cat "$WORK/$1.pid")" 2>/dev/null
    wait "$(cat "$WORK/$1.pid")" 2>/dev/null
}
