# The gallery tools' "--window" half of a check (sourced after lib/xvfb.sh started a display): a tool that
# writes a BMP and shows the same picture at the screen's top-left corner, printing "shown WxH" once it is up.
#
#     source "$(dirname "$0")/lib/shown_bmp.sh"
#     shown_bmp_matches "$WORK" "$BMP" TOOL ARGS... --window    # 0 when the screen shows exactly the BMP
#
# The tool writes its picture to $WORK/shown.bmp (ARGS name it); the screen is grabbed with ImageMagick's
# import and compared with compare -metric AE, up to 100 times 0.2 s, until no pixel differs. Prints a FAIL
# line and returns 1 otherwise, or when the shown picture is not byte for byte the BMP drawn without a screen.
shown_bmp_matches() {
    local work=$1 bmp=$2
    shift 2
    "$@" >"$work/window.out" 2>"$work/window.err" &
    local pid=$! size same=1 diff=unknown
    size=$(identify -format "%wx%h" "$bmp")
    for _ in $(seq 100); do
        sleep 0.2
        kill -0 "$pid" 2>/dev/null || { echo "FAIL: $1 --window ended early"; cat "$work/window.err"; return 1; }
        grep -q '^shown' "$work/window.out" || continue
        import -window root -crop "$size+0+0" +repage "$work/screen.png" 2>/dev/null || continue
        diff=$(compare -metric AE "$work/screen.png" "$work/shown.bmp" null: 2>&1)
        if [ "$diff" = "0" ]; then
            same=0
            break
        fi
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if [ $same -ne 0 ]; then
        echo "FAIL: the picture on screen differs from its BMP in $diff pixels"
        return 1
    fi
    cmp -s "$work/shown.bmp" "$bmp" || { echo "FAIL: the shown picture is not the one drawn without a screen"; return 1; }
    echo "ok: the picture on the Qt screen equals its BMP ($size)"
}
