# Waiting for a condition instead of a time (sourced by the checks that read the screen, a window or a
# program's answer). After a key or a click a check polls until what it expects is there or a deadline
# passes; it never sleeps a fixed time and then reads, which on a busy machine reads too early:
#
#     source "$(dirname "$0")/lib/wait.sh"
#     wait_until 10 grep -q '^ready' "$out"             # the command, again and again, until it succeeds
#     wait_for_grab shot.png 10 three_rows shot.png      # grabs the screen until the command accepts the grab
#     wait_for_pixels shot.png 10 "rgb(255,0,0)" 100     # grabs until 100 pixels or more have the colour
#     wait_for_change shot.png before.png 10 20x20+5+5   # grabs until the area differs from an earlier grab
#     wait_for_same shot.png before.png 10 20x20+5+5     # grabs until the area is again as in an earlier grab
#     wait_for_still shot.png 10                         # grabs until two grabs in a row are the same
#     wait_for_window "Palettes" 10                      # a visible window of exactly that name: $WAIT_WINDOW
#     wait_until 10 wait_window_gone "$WAIT_WINDOW"      # that window closed or hidden
#
# (The window functions need xdotool and xwininfo.)
#
# Each returns 0 as soon as the condition holds and 1 when the deadline passes; the grab functions leave their
# last grab in the file, for the check's failure report. The grab is the whole screen of $DISPLAY (ImageMagick's
# import).
#
# A deadline is written for an idle machine and waited WAIT_SCALE times over (3 by default; the environment's
# LOOMWICK_WAIT_SCALE sets it): a machine five times busier than its cores stretches every answer of the
# program as much, and a wait that succeeds returns at once, so the longer limit costs a quiet run nothing.
# This is the stretch's one home: a check gives a program it runs a time-out of "$(stretch SECONDS)", never a
# scale of its own.
# A wait whose success is the fault (a box that must not come) is written "! wait_never SECONDS COMMAND": its
# time is not stretched, since a passing run waits it out. A wait whose limit is itself what the check tests
# (a hint that must be gone within some seconds) is written "wait_within SECONDS COMMAND": not stretched
# either, so the limit must hold on a busy machine too, and is picked to lie well above what a loaded machine
# takes and below what the fault does.
WAIT_SCALE=${LOOMWICK_WAIT_SCALE:-3}

# Under scripts/test-gate, LOOMWICK_TEST_DEADLINE is when (Unix time, seconds) the gate ends a hung entry by
# the wall clock; a check's own time-outs end WAIT_MARGIN seconds before it, so that the check, not the gate,
# reports what it waited for.
WAIT_MARGIN=30

# stretch SECONDS: prints SECONDS times WAIT_SCALE, at most what is left before the gate's deadline less
# WAIT_MARGIN (at least 1): the limit of a wait, or the time-out of a program a check runs ("timeout
# $(stretch 20) tool ..."), written for an idle machine.
stretch() {
    wait_stretch "$1"
    echo "$WAIT_STRETCHED"
}
# wait_stretch SECONDS: the same into $WAIT_STRETCHED, without the subshell of "$(stretch ...)": the waits
# below run many times a check, and a busy machine makes every process dear (a fork costs tens of
# milliseconds of processor time beside a build, four times what it costs on a quiet machine).
wait_stretch() {
    local seconds=$(($1 * WAIT_SCALE)) left
    if [ -n "${LOOMWICK_TEST_DEADLINE:-}" ]; then
        left=$((LOOMWICK_TEST_DEADLINE - EPOCHSECONDS - WAIT_MARGIN))
        ((left < seconds)) && seconds=$left
        ((seconds < 1)) && seconds=1
    fi
    WAIT_STRETCHED=$seconds
}

# wait_until SECONDS COMMAND...: runs the command again and again until it succeeds or $(stretch SECONDS)
# have passed. Between two tries it rests as long as the last try took, and at least a quarter of the time
# waited so far: a try that grabs the screen and reads it costs a few tenths of a second of processor time,
# and polling on a fixed beat would charge the check (and take from the program it waits for, which shares
# the check's share of a busy machine) in proportion to how slowly the program answers. So a wait of a
# minute makes some twenty tries, not sixty.
wait_until() {
    wait_stretch "$1"
    wait_polling "$WAIT_STRETCHED" "${@:2}"
}

# A wait that must answer soon after its condition holds (a retry that is cheap, a moment measured) sets
# WAIT_PACE=SECONDS (0.1) for it: no rest is then longer than that, however long a try takes. Rests are a tenth
# of a second at least, or WAIT_PACE where that is shorter. A state a program shows only for a while by its own
# clock (a frame of a play, a hint, a window that comes and goes) is not looked for on any pace, which a busy
# machine makes late: it is read from the X server's record (lib/screen_record.sh).
WAIT_PACE=0

# wait_never SECONDS COMMAND...: the same without the stretch, for a condition that must not come: true when
# it came within SECONDS after all.
wait_never() {
    wait_polling "$@"
}

# wait_within SECONDS COMMAND...: the same without the stretch, for a limit that is what the check tests: true
# when the command succeeded within SECONDS.
wait_within() {
    wait_polling "$@"
}

wait_polling() {
    local begin=${EPOCHREALTIME/./} limit=$(($1 * 1000000))
    shift
    local start now took rest pace=0 whole fraction
    if [ "$WAIT_PACE" != 0 ]; then
        whole=${WAIT_PACE%%.*} fraction=000000
        [[ $WAIT_PACE == *.* ]] && fraction=${WAIT_PACE#*.}000000
        pace=$((${whole:-0} * 1000000 + 10#${fraction:0:6}))
    fi
    while :; do
        start=${EPOCHREALTIME/./}
        "$@" && return 0
        now=${EPOCHREALTIME/./}
        ((now - begin >= limit)) && return 1
        took=$((now - start))
        rest=$(((now - begin) / 4))
        ((rest < took)) && rest=$took
        ((pace > 0 && rest > pace)) && rest=$pace
        ((rest < 100000 && (pace == 0 || pace >= 100000))) && rest=100000
        # The last try comes at the deadline, not after it.
        ((rest > begin + limit - now)) && rest=$((begin + limit - now))
        wait_rest "$rest"
    done
}

# wait_rest MICROSECONDS: rests that long without a process of its own (sleep(1) is a fork and an exec at
# every rest): read's time-out on a pipe that never has data, its write end held open by this shell.
wait_rest() {
    local seconds
    [ -n "${WAIT_REST_FD:-}" ] || exec {WAIT_REST_FD}<> <(:)
    printf -v seconds '%d.%06d' $(($1 / 1000000)) $(($1 % 1000000))
    read -r -t "$seconds" -u "$WAIT_REST_FD" seconds || true
}

# wait_grab FILE: the whole screen as a PNG (non-zero when the grab fails).
wait_grab() {
    import -window root "$1" 2>/dev/null
}

# wait_for_grab FILE SECONDS COMMAND...: grabs the screen into FILE, then runs the command (which reads FILE),
# until the command succeeds.
wait_for_grab() {
    local file=$1 seconds=$2
    shift 2
    wait_until "$seconds" wait_grab_then "$file" "$@"
}
wait_grab_then() {
    local file=$1
    shift
    wait_grab "$file" && "$@"
}

# wait_pixel_count FILE COLOUR [GEOMETRY]: how many pixels of the grab (or of its area WxH+X+Y) have exactly
# that colour ("rgb(255,0,0)"), black and white too: the pixels of that colour are made see-through, and the
# see-through ones counted.
wait_pixel_count() {
    local crop=()
    [ -n "${3:-}" ] && crop=(-crop "$3" +repage)
    convert "$1" "${crop[@]}" -alpha off -transparent "$2" -alpha extract -negate \
        -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null
}

# wait_for_pixels FILE SECONDS COLOUR MIN [GEOMETRY]: grabs until at least MIN pixels of the screen (or of the
# area) have the colour.
wait_for_pixels() {
    local file=$1 seconds=$2
    shift 2
    wait_for_grab "$file" "$seconds" wait_pixels_there "$file" "$@"
}
wait_pixels_there() {
    local n
    n=$(wait_pixel_count "$1" "$2" "${4:-}")
    [ "${n:-0}" -ge "$3" ]
}

# wait_for_change FILE REFERENCE SECONDS [GEOMETRY]: grabs until the screen (or the area) differs from the
# grab REFERENCE made before the action, so that the grab shows the action's result.
wait_for_change() {
    local file=$1 reference=$2 seconds=$3 area=${4:-}
    wait_for_grab "$file" "$seconds" wait_differs "$file" "$reference" "$area"
}
wait_differs() {
    local most
    most=$(wait_difference "$@")
    [ -n "$most" ] && [ "$most" != 0 ]
}

# wait_for_same FILE REFERENCE SECONDS [GEOMETRY]: grabs until the screen (or the area) is again exactly as in the
# grab REFERENCE, made before an action that is undone after it (a mode entered and left).
wait_for_same() {
    local file=$1 reference=$2 seconds=$3 area=${4:-}
    wait_for_grab "$file" "$seconds" wait_alike "$file" "$reference" "$area"
}
wait_alike() {
    [ "$(wait_difference "$@")" = 0 ]
}

# wait_difference FILE REFERENCE GEOMETRY: the largest difference of a channel between the two grabs (in the
# area when GEOMETRY is not empty), 0 when they are the same; nothing when ImageMagick cannot read them.
wait_difference() {
    local crop=() most
    [ -n "$3" ] && crop=(-crop "$3" +repage)
    most=$(convert "$1" "$2" "${crop[@]}" -alpha off -compose difference -composite -format '%[max]' info: 2>/dev/null)
    [ -n "$most" ] && echo "${most%%.*}"
}

# wait_for_still FILE SECONDS: grabs until a grab is the same as the one before (the screen has stopped
# changing); for a grab that is kept to be looked at, where no pixel is checked.
wait_for_still() {
    local file=$1 seconds=$2
    wait_grab "$file.before" 2>/dev/null
    wait_for_grab "$file" "$seconds" wait_still_then "$file"
}
wait_still_then() {
    if wait_differs "$1" "$1.before" ""; then
        cp "$1" "$1.before"
        return 1
    fi
    rm -f "$1.before"
}

# wait_for_window NAME [SECONDS]: waits (default 20 s) until a visible window of exactly that name exists and
# keeps it in $WAIT_WINDOW.
wait_for_window() {
    WAIT_WINDOW=""
    wait_until "${2:-20}" wait_window_named "$1"
}
# wait_window_named NAME [any]: whether a visible window (with "any", any window, shown or not yet) of exactly
# that name exists now ($WAIT_WINDOW).
wait_window_named() {
    local id pattern="" c i visible=--onlyvisible
    [ "${2:-}" = any ] && visible=""
    # xdotool takes a regular expression: the name's own brackets and dots stand for themselves.
    for ((i = 0; i < ${#1}; i++)); do
        c=${1:i:1}
        [[ '][\.*^$()+?{}|' == *"$c"* ]] && pattern+='\'
        pattern+=$c
    done
    wait_search $visible --name "$pattern" || return 1
    for id in $WAIT_FOUND; do
        if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ]; then
            WAIT_WINDOW=$id
            return 0
        fi
    done
    return 1
}

# wait_search OPTION... PATTERN: the windows xdotool's search finds, in $WAIT_FOUND (ids, one a line); non-zero
# when no whole list was had. Windows come and go while the search reads them one by one (a pop-up list that
# closes, a dialog that goes), and one that has gone by the time it is read ends the search there with an X
# error (BadWindow), with the windows found before it only: a list missing a window that shows would tell that
# it is gone. Such a search is made again, three times at most. The search names what it matches (--name,
# --class), so that xdotool says nothing but the ids and an error.
wait_search() {
    local out try
    for try in 1 2 3; do
        out=$(xdotool search "$@" 2>&1)
        if [[ $out =~ ^[0-9$'\n']*$ ]]; then
            WAIT_FOUND=$out
            return 0
        fi
    done
    WAIT_FOUND=""
    return 1
}

# wait_window_shown ID: whether the window exists and shows (mapped, and every window it lies in), asked of the
# window itself; its xwininfo in $WAIT_WINDOW_INFO. A window that has gone while it was asked about does not
# show.
wait_window_shown() {
    WAIT_WINDOW_INFO=$(xwininfo -id "$1" 2>/dev/null) && [[ $WAIT_WINDOW_INFO == *"Map State: IsViewable"* ]]
}

# wait_window_gone ID: whether the window is closed or hidden.
wait_window_gone() {
    ! wait_window_shown "$1"
}
