# A window manager on the check's display (sourced by the checks that start one, after lib/xvfb.sh):
#
#     source "$(dirname "$0")/lib/window_manager.sh"
#     window_manager_need openbox                    # skips the check (exit 77) without what it needs
#     window_manager_start openbox "$WORK" || { echo "FAIL: $WINDOW_MANAGER_FAILURE"; exit 1; }
#
# window_manager_start returns once the manager manages the windows mapped from then on. That a manager
# names itself on the root window (_NET_SUPPORTING_WM_CHECK, which "wmctrl -m" reads) does not tell it: openbox
# names itself before it has finished starting, and a window mapped in that moment is never managed (its map
# request is lost: the window stays unmapped under the root window, and the manager and the program both wait
# for nothing). With four such starts at a time beside a load of 10 to 14 on 8 cores, 8 of 119 windows mapped
# right after "wmctrl -m" answered were never shown (window_manager_ready.sh stages it). Two signs are waited
# for instead:
# - openbox's start-up command (openbox --startup CMD), which it runs once it has finished starting: its own
#   word that it is ready, after which no window was lost (0 of 155 in the same staging);
# - for every manager, openbox too after its start-up command, a window of the check's own seen managed
#   (lib/window_manager_probe.py): the managers other than openbox say nowhere when they are ready, and what
#   the check needs is not the manager's word but that a window it maps now is taken on. The probe maps its
#   window again while it is not (a lost map request leaves it unmapped), so that a manager that was not ready
#   for the first one shows it is ready by taking on a later one.
# WINDOW_MANAGER_PID is the manager's process (for xfwm4, the D-Bus session that runs it), which a check may
# hold (kill -STOP) and let go on (kill -CONT). The manager's messages go to FOLDER/NAME.log, and the settings
# it writes at its first start to a home folder of its own, FOLDER/home. fluxbox is told to leave the background
# alone: its wallpaper setter finds no program that works under Xvfb and says so in a box, which takes the
# keyboard focus from the program the check drives. xfwm4 reads its settings over a D-Bus session of its own
# (dbus-run-session), without the compositor.

[ "$(type -t wait_until)" = function ] || source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"
[ "$(type -t xvfb_xlib_python)" = function ] || source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
WINDOW_MANAGER_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# window_manager_need NAME: skips the check (exit 77) when the manager, or what starting it takes, is not
# installed; sets $XLIB_PYTHON (lib/xvfb.sh), for the probe.
window_manager_need() {
    local tool tools=("$1")
    [ "$1" = xfwm4 ] && tools+=(dbus-run-session)
    for tool in "${tools[@]}"; do
        command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
    done
    xvfb_xlib_python
}

# window_manager_start NAME FOLDER [named]: starts the manager (openbox, fluxbox, icewm, xfwm4, twm) on
# $DISPLAY and waits until it manages windows, 20 s at most for each sign (stretched). Returns non-zero with
# what went wrong and the manager's log in $WINDOW_MANAGER_FAILURE when it never manages. With "named" it
# waits only until the manager names itself on the root window (wmctrl -m answers), as the checks once did:
# for a check that shows what that wait loses, not for a check that needs the manager.
window_manager_start() {
    local name=$1 folder=$2 rule=${3:-managed} command=() ready=""
    WINDOW_MANAGER_FAILURE=""
    [ -n "${XLIB_PYTHON:-}" ] || window_manager_need "$name"
    case $name in
    openbox)
        # The command is read as a shell reads words, without a shell: the file's name is quoted.
        ready=$folder/openbox.ready
        rm -f "$ready"
        command=(openbox --sm-disable)
        [ "$rule" = named ] || command+=(--startup "touch '${ready//\'/\'\\\'\'}'")
        ;;
    xfwm4) command=(env NO_AT_BRIDGE=1 dbus-run-session xfwm4 --compositor=off) ;;
    *) command=("$name") ;;
    esac
    mkdir -p "$folder/home"
    if [ "$name" = fluxbox ]; then
        mkdir -p "$folder/home/.fluxbox"
        echo 'background: none' >"$folder/home/.fluxbox/overlay"
    fi
    WINDOW_MANAGER_LOG=$folder/$name.log
    HOME=$folder/home "${command[@]}" >"$WINDOW_MANAGER_LOG" 2>&1 &
    WINDOW_MANAGER_PID=$!
    if [ "$rule" = named ]; then
        wait_until 20 window_manager_named
        wmctrl -m >/dev/null 2>&1 && return 0
        window_manager_failed "$name did not name itself on the root window (waited up to $(stretch 20) s)"
        return 1
    fi
    if [ -n "$ready" ]; then
        wait_until 20 window_manager_file_or_end "$ready"
        [ -e "$ready" ] || {
            window_manager_failed "$name did not run its start-up command (waited up to $(stretch 20) s)"
            return 1
        }
    fi
    local probe
    wait_stretch 20
    if ! probe=$("$XLIB_PYTHON" "$WINDOW_MANAGER_LIB_DIR/window_manager_probe.py" "$WAIT_STRETCHED" \
        "$WINDOW_MANAGER_PID" 2>&1); then
        window_manager_failed "$name does not manage windows: $probe"
        return 1
    fi
    # A manager that gave up at once must not pass for one that manages because another, already on the
    # display, took the probe on (twm says so and ends).
    if ! kill -0 "$WINDOW_MANAGER_PID" 2>/dev/null; then
        window_manager_failed "$name ended (the probe was $probe)"
        return 1
    fi
}

window_manager_named() {
    wmctrl -m >/dev/null 2>&1 || ! kill -0 "$WINDOW_MANAGER_PID" 2>/dev/null
}
window_manager_file_or_end() {
    [ -e "$1" ] || ! kill -0 "$WINDOW_MANAGER_PID" 2>/dev/null
}
# window_manager_failed WHAT: $WINDOW_MANAGER_FAILURE says what went wrong, whether the manager still runs,
# and its log.
window_manager_failed() {
    local status
    if kill -0 "$WINDOW_MANAGER_PID" 2>/dev/null; then
        status="it still runs"
    else
        wait "$WINDOW_MANAGER_PID"
        status="it ended with status $?"
    fi
    WINDOW_MANAGER_FAILURE="$1 ($status); its log:
$(cat "$WINDOW_MANAGER_LOG" 2>/dev/null)"
}
