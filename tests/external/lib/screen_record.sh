# The record of what programs ask the X server to show, by the server's clock (lib/screen_record.py), for the
# checks that judge a state a program shows only for a while: a frame of a play, a hint, a window that comes and
# goes. Sourced after lib/wait.sh, with the X server up:
#
#     export QT_XCB_NO_MITSHM=1            # before the program starts: its pictures go in requests
#     screen_record_start "$W/play.rec" --paint "$WINDOW" "120x90+10+20" "rgb(255,0,0)" "rgb(0,0,255)"
#     ... keys, clicks ...
#     wait_until 20 screen_record_saw "$W/windows.rec" '$2 == "map" && $9 == "Progress"'
#     screen_record_stop
#
# The record's lines are lib/screen_record.py's: "T motion X Y", "T map ID X Y W H KIND NAME", "T unmap ID",
# "T paint ID N1 N2 ... U" and so on, T the server's time in milliseconds.
[ "$(type -t xvfb_xlib_python)" = function ] || source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
SCREEN_RECORD_LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# screen_record_start FILE [--paint WINDOW WxH+X+Y COLOUR...]...: starts the record into FILE (its errors into
# FILE.err) and returns once it records; non-zero when it does not.
screen_record_start() {
    local file=$1
    shift
    [ -n "${XLIB_PYTHON:-}" ] || xvfb_xlib_python
    "$XLIB_PYTHON" "$SCREEN_RECORD_LIB/screen_record.py" "$@" >"$file" 2>"$file.err" &
    SCREEN_RECORD_PID=$! SCREEN_RECORD_FILE=$file
    wait_until 20 grep -q '^ready' "$file"
}

# screen_record_stop: ends the record once every request carried out before is in it; non-zero (with its
# errors on the error output) when the record had a fault.
screen_record_stop() {
    local status
    [ -n "${SCREEN_RECORD_PID:-}" ] || return 0
    kill -TERM "$SCREEN_RECORD_PID" 2>/dev/null
    wait "$SCREEN_RECORD_PID"
    status=$?
    SCREEN_RECORD_PID=""
    [ "$status" = 0 ] || cat "$SCREEN_RECORD_FILE.err" >&2
    return "$status"
}

# screen_record_saw FILE CONDITION: whether a line of the record meets the awk condition (fields $1 the time,
# $2 the kind of line ...).
screen_record_saw() {
    awk "$2 { found = 1; exit } END { exit !found }" "$1"
}

# screen_record_unlike GRAB IMAGE WxH+X+Y: how many pixels the record knows (its --images picture IMAGE) differ
# from the grab's area at WxH+X+Y on the screen (nothing when ImageMagick could not tell): 0 when the record
# ends as the screen shows the area.
screen_record_unlike() {
    local n
    n=$(convert "$1" -crop "$3" +repage -alpha off \( +clone "$2" -composite -alpha off \) \
        -compose difference -composite -separate -evaluate-sequence max -threshold 0 \
        -format '%[fx:int(mean*w*h+0.5)]' info: 2>/dev/null)
    [[ $n =~ ^[0-9]+$ ]] && echo "$n"
}
