# The gallery tools' "--window" half of a check (sourced after lib/xvfb.sh started a display): a tool that
# writes a BMP and shows the same picture at the screen's top-left corner, printing "shown WxH" once it is up.
#
#     source "$(dirname "$0")/lib/shown_bmp.sh"
#     shown_bmp_matches "$WORK" "$BMP" TOOL ARGS... --window    # 0 when the screen shows exactly the BMP
#
# The tool writes its picture to $WORK/shown.bmp (ARGS name it); the screen is grabbed with ImageMagick's
# import and compared with compare -metric AE until no pixel differs, for 30 s at most (lib/wait.sh). Prints a
# FAIL line and returns 1 otherwise, or when the shown picture is not byte for byte the BMP drawn without a
# screen.
source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

shown_bmp_matches() {
    local work=$1 bmp=$2
    shift 2
    "$@" >"$work/window.out" 2>"$work/window.err" &
    local pid=$! size same=1 diff=unknown ended=0 tool=$1
    size=$(identify -format "%wx%h" "$bmp")
    # shown_bmp_on_screen: whether the last grab shows the picture (or the tool has ended: no use waiting).
    shown_bmp_on_screen() {
        kill -0 "$pid" 2>/dev/null || { ended=1; return 0; }
        grep -q '^shown' "$work/window.out" || return 1
        convert "$work/root.png" -crop "$size+0+0" +repage "$work/screen.png" || return 1
        diff=$(compare -metric AE "$work/screen.png" "$work/shown.bmp" null: 2>&1)
        [ "$diff" = "0" ]
    }
    wait_for_grab "$work/root.png" 30 shown_bmp_on_screen && same=0
    if [ $ended = 1 ]; then
        echo "FAIL: $tool --window ended early"
        cat "$work/window.err"
        return 1
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if [ $same -ne 0 ]; then
        echo "FAIL: the picture on screen differs from its BMP in $diff pixels"
        return 1
    fi
    cmp -s "$work/shown.bmp" "$bmp" || { echo "FAIL: the shown picture is not the one drawn without a screen"; return 1; }
    echo "ok: the picture on the Qt screen equals its BMP ($size)"
}
