#!/bin/bash
# The single-image view against ImageMagick and an X server. The part "render", headless: ikview --render
# draws a crop of ImageMagick's rose at 200 % and a 1-bit picture at 400 %, each exactly as large as the
# client area, and the renderings equal "convert -scale" of the same files pixel for pixel (compare -metric
# AE gives 0); at 151.5 %, where the zoomed size has a fraction above a half, the image part of an 80 x 60 client
# area is the box ImageMagick's -format %@ trims the solid background to, as large as "convert -scale 151.5%"
# makes the picture and centred. The part "screen", on a virtual X display through the Qt screen: the image shows where
# ikview's printed client origin, offset and zoom say (pixels of the screen grab against the file's own); the
# wheel turned towards the user over the image (xdotool click 5) zooms in and the image gets wider on the
# screen, turned away (click 4) zooms out and it gets narrower; Page Down and the arrow keys scroll a zoomed
# image; and with --background 7 the chessboard's squares show around a small image. With --select
# 5,5,30,20 --gray the rectangle shows gray (each channel the gray level (R x 21 + G x 71 + B x 8) div 100 of
# the file's pixel) and the rest in colour, with black and white dashes along the rectangle's edges.
# Usage: imaging_view.sh BUILD_DIR [PART]: PART "render" or "screen", each an entry of its own for CTest;
# without it the script does both. With IKVIEW_SCREENSHOT=file.png the first screen grab is kept there.
# Budget: 150 s
# Parts: render screen
set -u
BUILD=${1:?build folder}
part=${2:-}
# want PART: whether this run checks that part.
want() { [[ -z $part || $part == "$1" ]]; }
TOOL=$BUILD/tools/ikview
LIB=$(cd "$(dirname "$0")/lib" && pwd)
source "$LIB/xvfb.sh"
source "$LIB/pixels.sh"
for tool in convert compare import xdotool timeout; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x "$TOOL" ] || { echo "missing $TOOL: build the target tool_ikview"; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-ikview.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fail() {
    echo "FAIL: $*"
    for f in "$WORK"/*.out "$WORK"/*.err; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done
    exit 1
}

# The corpus, with the commands that made it.
convert rose: -crop 40x30+10+5 +repage "$WORK/rose.ppm" || fail "convert rose: -crop 40x30+10+5 +repage rose.ppm"
if want render; then
    convert "$WORK/rose.ppm" -monochrome "$WORK/mono.pbm" || fail "convert rose.ppm -monochrome mono.pbm"
    convert "$WORK/rose.ppm" -scale 200% "$WORK/rose200.ppm"
    convert "$WORK/mono.pbm" -scale 400% "$WORK/mono400.ppm"

    "$TOOL" "$WORK/rose.ppm" --zoom 200 --render "$WORK/view200.ppm" 80 60 2>"$WORK/render.err" ||
        fail "ikview --render of the rose at 200 %"
    "$TOOL" "$WORK/mono.pbm" --zoom 400 --render "$WORK/view400.ppm" 160 120 2>>"$WORK/render.err" ||
        fail "ikview --render of the 1-bit picture at 400 %"
    for pair in "view200 rose200" "view400 mono400"; do
        set -- $pair
        ae=$(compare -metric AE "$WORK/$1.ppm" "$WORK/$2.ppm" null: 2>&1)
        echo "$1 against convert -scale: $ae pixels differ"
        [ "$ae" = 0 ] || fail "$1 differs from ImageMagick's scaling in $ae pixels"
    done
    size=$(convert "$WORK/rose.ppm" -scale 151.5% -format '%wx%h' info:)
    "$TOOL" "$WORK/rose.ppm" --zoom 151.5 --render "$WORK/view151.ppm" 80 60 2>>"$WORK/render.err" ||
        fail "ikview --render of the rose at 151.5 %"
    w=${size%x*} h=${size#*x}
    expected="${size}+$(((80 - w) / 2))+$(((60 - h) / 2))"
    box=$(convert "$WORK/view151.ppm" -format '%@' info:)
    echo "view151: the image part is $box, convert -scale 151.5% makes $size"
    [ "$box" = "$expected" ] || fail "at 151.5 % the image part is $box, not $expected"
fi
want screen || exit 0

xvfb_need
cat >"$WORK/inside.sh" <<'INSIDE'
set -u
TOOL=$1 WORK=$2
source "$3"
source "$4/wait.sh"
wait_line() { # name, pattern: up to 10 s
    wait_until 10 grep -q "$2" "$WORK/$1.out"
}
# pointer_at X Y: the server's pointer stands at (X, Y).
pointer_at() {
    [ "$(xdotool getmouselocation 2>/dev/null | sed -n 's/^x:\([0-9]*\) y:\([0-9]*\) .*/\1 \2/p')" = "$1 $2" ]
}
client() { sed -n 's/^client \([0-9]*\),\([0-9]*\) .*/\1 \2/p' "$WORK/$1.out"; }
colour() { # file x y: "rgb(r,g,b)"
    convert "$1" -format "rgb(%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)])" info:
}
# grab_shown NAME FILE X Y BX BY: grabs into FILE once the screen shows, at client offset (X, Y) of the run
# NAME (plus the image's offset), the rose's pixel (BX, BY).
grab_shown() {
    local cx cy ox oy
    read -r cx cy < <(client "$1")
    read -r ox oy < <(sed -n 's/^offset \([0-9]*\),\([0-9]*\)$/\1 \2/p' "$WORK/$1.out")
    [ -n "${cx:-}" ] && [ -n "${ox:-}" ] || { wait_grab "$2"; return; }
    wait_for_pixels "$2" 20 "$(colour "$WORK/rose.ppm" "$5" "$6")" 1 "1x1+$((cx + ox + $3))+$((cy + oy + $4))"
}

# The rose at 200 %: grab, then the wheel over the image, one notch towards the user and one away.
ikview_start shown "$WORK/rose.ppm" --zoom 200
grab_shown shown "$WORK/shown.png" 34 22 17 11
read -r cx cy < <(client shown)
if [ -n "${cx:-}" ]; then
    read -r ox oy < <(sed -n 's/^offset \([0-9]*\),\([0-9]*\)$/\1 \2/p' "$WORK/shown.out")
    xdotool mousemove $((cx + ox + 40)) $((cy + oy + 30))
    wait_until 10 pointer_at $((cx + ox + 40)) $((cy + oy + 30))
    xdotool click 5
    # Each grab once the image's middle row differs from the grab before.
    read -r _ _ cw ch < <(sed -n 's/^client \([0-9]*\),\([0-9]*\) \([0-9]*\)x\([0-9]*\)$/\1 \2 \3 \4/p' "$WORK/shown.out")
    middle_row="${cw}x1+${cx}+$((cy + ch / 2))"
    wait_line shown 'zoom 216 '
    wait_for_change "$WORK/zoomin.png" "$WORK/shown.png" 20 "$middle_row"
    xdotool click 4
    wait_line shown 'zoom 199 '
    wait_for_change "$WORK/zoomout.png" "$WORK/zoomin.png" 20 "$middle_row"
fi
ikview_stop shown

# Zoomed far in, the keys scroll.
ikview_start keys "$WORK/rose.ppm" --zoom 1200
xdotool key Next
wait_line keys '^view '
xdotool key Right Right
views_at_least() { [ "$(grep -c '^view ' "$WORK/$1.out")" -ge "$2" ]; }
wait_until 10 views_at_least keys 3
# The grab once client pixel (50, 40) shows the bitmap pixel of the third view (at 1200 %, 4 columns and 3
# rows past the first one shown).
keys_scrolled() {
    local kx ky vx vy sx sy
    read -r kx ky < <(client keys)
    read -r vx vy < <(sed -n 's/^view \([0-9]*\),\([0-9]*\) .*/\1 \2/p' "$WORK/keys.out" | sed -n 3p)
    [ -n "${vx:-}" ] || return 1
    read -r sx sy < <(awk -v x="$vx" -v y="$vy" 'BEGIN { printf "%.0f %.0f\n", x / 12, y / 12 }')
    wait_pixels_there "$WORK/keys.png" "$(colour "$WORK/rose.ppm" $((sx + 4)) $((sy + 3)))" 1 "1x1+$((kx + 50))+$((ky + 40))"
}
wait_for_grab "$WORK/keys.png" 20 keys_scrolled
ikview_stop keys

# A selection turned gray.
ikview_start select "$WORK/rose.ppm" --zoom 200 --select 5,5,30,20 --gray
grab_shown select "$WORK/select.png" 70 50 35 25
# ... and again once the selection's edge is drawn over the picture: at client offset (17, 10) and (17, 41),
# on its top and bottom edge, black or white.
edge_drawn() {
    local ex ey ox oy c
    read -r ex ey < <(client select)
    read -r ox oy < <(sed -n 's/^offset \([0-9]*\),\([0-9]*\)$/\1 \2/p' "$WORK/select.out")
    for c in "$(colour "$WORK/select.png" $((ex + ox + 17)) $((ey + oy + 10)))" \
        "$(colour "$WORK/select.png" $((ex + ox + 17)) $((ey + oy + 41)))"; do
        [ "$c" = "rgb(0,0,0)" ] || [ "$c" = "rgb(255,255,255)" ] || return 1
    done
}
wait_for_grab "$WORK/select.png" 20 edge_drawn
ikview_stop select

# The chessboard around a small image.
ikview_start chess "$WORK/rose.ppm" --background 7
# The grab once two squares of the board differ.
board() {
    local qx qy
    read -r qx qy < <(client chess)
    [ -n "${qx:-}" ] && [ "$(colour "$WORK/chess.png" $((qx + 3)) $((qy + 3)))" != "$(colour "$WORK/chess.png" $((qx + 19)) $((qy + 3)))" ]
}
wait_for_grab "$WORK/chess.png" 20 board
ikview_stop chess
true
INSIDE
xvfb_start 800x600x24 || exit 1
timeout $(stretch 120) bash "$WORK/inside.sh" "$TOOL" "$WORK" "$LIB/ikview.sh" "$LIB"
[ -n "${IKVIEW_SCREENSHOT:-}" ] && [ -f "$WORK/shown.png" ] && cp "$WORK/shown.png" "$IKVIEW_SCREENSHOT"

grep -q '^ready' "$WORK/shown.out" || fail "ikview did not show the rose"
for name in shown keys select chess; do
    status=$(cat "$WORK/$name.status" 2>/dev/null)
    [ "$status" = 0 ] || fail "ikview ($name) ended with status '$status' when its window was closed"
done
read -r cx cy cw ch < <(sed -n 's/^client \([0-9]*\),\([0-9]*\) \([0-9]*\)x\([0-9]*\)$/\1 \2 \3 \4/p' "$WORK/shown.out")
read -r ox oy < <(sed -n 's/^offset \([0-9]*\),\([0-9]*\)$/\1 \2/p' "$WORK/shown.out")
zoom=$(sed -n 's/^zoom \([0-9.]*\)$/\1/p' "$WORK/shown.out")
[ "$zoom" = 200 ] || fail "ikview reports zoom '$zoom', asked for 200"
[ "$ox" = $(((cw - 80) / 2)) ] && [ "$oy" = $(((ch - 60) / 2)) ] || fail "the 80 x 60 image in a ${cw}x${ch} client is not centred at $ox,$oy"
# Probes: bitmap pixel (x, y) shows at client offset + 2 (x, y) and the pixel beside it. The file's pixels
# in one process, the screen's (and the background at the client's corner, last) in another.
probes=("0 0" "39 29" "17 11" "30 4" "5 25")
file_at=() screen_at=()
for p in "${probes[@]}"; do
    set -- $p
    file_at+=("$1,$2")
    for d in "0 0" "1 1"; do
        set -- $p $d
        screen_at+=("$((cx + ox + 2 * $1 + $3)),$((cy + oy + 2 * $2 + $4))")
    done
done
mapfile -t in_file < <(pixels "$WORK/rose.ppm" "${file_at[@]}")
mapfile -t on_screen < <(pixels "$WORK/shown.png" "${screen_at[@]}" "$((cx + 2)),$((cy + 2))")
for i in "${!probes[@]}"; do
    set -- ${probes[i]}
    want=${in_file[i]}
    for got in "${on_screen[2 * i]:-}" "${on_screen[2 * i + 1]:-}"; do
        [ "$got" = "$want" ] || fail "rose pixel $1,$2 is $want in the file, $got on the screen"
    done
done
face=${on_screen[${#screen_at[@]}]}
echo "rose at 200 %: ${cw}x${ch} client at $cx,$cy, image at $ox,$oy, probes agree; background $face"

# The image's width on the screen: pixels along its middle row that are not the background.
width() {
    convert "$1" -crop "${cw}x1+${cx}+$((cy + ch / 2))" +repage -fill black +opaque "rgb($face)" \
        -fill white -opaque "rgb($face)" -negate -format '%[fx:int(mean*w+0.5)]' info:
}
grep -q 'zoom 216 ' "$WORK/shown.out" || fail "the wheel turned towards the user did not zoom in to 216 %"
grep -q 'zoom 199 ' "$WORK/shown.out" || fail "the wheel turned away from the user did not zoom out to 199 %"
w0=$(width "$WORK/shown.png"); w1=$(width "$WORK/zoomin.png"); w2=$(width "$WORK/zoomout.png")
echo "image width on the screen: $w0 at 200 %, $w1 after click 5, $w2 after click 4"
[ "$w1" -gt "$w0" ] || fail "the image did not get wider on the screen after click 5"
[ "$w2" -lt "$w1" ] || fail "the image did not get narrower on the screen after click 4"

grep -q '^ready' "$WORK/keys.out" || fail "ikview did not show the zoomed rose"
# Page Down moves the origin down by the client height (at most to the bottom), each right arrow one line
# of 12 screen pixels (one bitmap pixel at 1200 %) to the right.
read -r x0 y0 < <(sed -n 's/^origin \([0-9]*\),\([0-9]*\)$/\1 \2/p' "$WORK/keys.out")
views=$(sed -n 's/^view \([0-9]*\),\([0-9]*\) .*/\1 \2/p' "$WORK/keys.out")
read -r px py < <(sed -n 1p <<<"$views")
read -r vx vy < <(sed -n 3p <<<"$views")
[ -n "${y0:-}" ] && [ -n "${py:-}" ] && [ "$px" = "$x0" ] && [ "$py" -gt "$y0" ] ||
    fail "Page Down did not scroll down from $x0,$y0 (views: $views)"
[ -n "${vx:-}" ] && [ "$vx" = $((x0 + 24)) ] && [ "$vy" = "$py" ] ||
    fail "two right arrows did not scroll 24 pixels right from $x0,$py (views: $views)"
read -r kx ky < <(sed -n 's/^client \([0-9]*\),\([0-9]*\) .*/\1 \2/p' "$WORK/keys.out")
# At 1200 % the first bitmap column shown is the origin / 12 rounded (halves to even), and client pixel
# (50, 40) lies 4 columns and 3 rows further.
read -r sx sy < <(awk -v x="$vx" -v y="$vy" 'BEGIN { printf "%.0f %.0f\n", x / 12, y / 12 }')
want=$(pixel "$WORK/rose.ppm" $((sx + 4)) $((sy + 3)))
got=$(pixel "$WORK/keys.png" $((kx + 50)) $((ky + 40)))
echo "scrolled by the keys from $x0,$y0 to $px,$py and $vx,$vy: screen $got, file $want"
[ "$got" = "$want" ] || fail "after scrolling to $vx,$vy the screen shows $got where the file has $want"

grep -q '^ready' "$WORK/chess.out" || fail "ikview did not show the rose over the chessboard"
read -r qx qy < <(sed -n 's/^client \([0-9]*\),\([0-9]*\) .*/\1 \2/p' "$WORK/chess.out")
{ read -r a; read -r b; read -r c; read -r d; } < <(pixels "$WORK/chess.png" "$((qx + 3)),$((qy + 3))" \
    "$((qx + 19)),$((qy + 3))" "$((qx + 3)),$((qy + 19))" "$((qx + 19)),$((qy + 19))")
echo "chessboard squares: $a $b / $c $d"
[ "$a" = "$d" ] && [ "$b" = "$c" ] && [ "$a" != "$b" ] || fail "no chessboard squares: $a $b / $c $d"
IFS=, read -r r g bl <<<"$b"
[ "$a" = "$((255 - r)),$((255 - g)),$((255 - bl))" ] || fail "the squares $a and $b are not complements"
grep -q '^ready' "$WORK/select.out" || fail "ikview did not show the selection"
read -r sx sy < <(sed -n 's/^client \([0-9]*\),\([0-9]*\) .*/\1 \2/p' "$WORK/select.out")
read -r ox oy < <(sed -n 's/^offset \([0-9]*\),\([0-9]*\)$/\1 \2/p' "$WORK/select.out")
# Inside, away from the grips: gray; outside: the file's colour. The edges of bitmap rows 5 and 20 lie on
# screen rows 10 and 41, between the grips (corners at 10 and 62, side middles at 36, each 5 pixels wide on
# either side): black and white dashes. The file's pixels in one process, the screen's in another.
inside=("15 12" "8 15" "25 17" "20 8")
outside=("35 25" "2 2" "34 8" "15 22")
file_at=() screen_at=()
for p in "${inside[@]}"; do
    set -- $p
    file_at+=("$1,$2") screen_at+=("$((sx + ox + 2 * $1 + 1)),$((sy + oy + 2 * $2 + 1))")
done
for p in "${outside[@]}"; do
    set -- $p
    file_at+=("$1,$2") screen_at+=("$((sx + ox + 2 * $1)),$((sy + oy + 2 * $2))")
done
for row in 10 41; do
    for x in $(seq 17 29); do
        screen_at+=("$((sx + ox + x)),$((sy + oy + row))")
    done
done
mapfile -t in_file < <(pixels "$WORK/rose.ppm" "${file_at[@]}")
mapfile -t on_screen < <(pixels "$WORK/select.png" "${screen_at[@]}")
for i in "${!inside[@]}"; do
    set -- ${inside[i]}
    IFS=, read -r r g bl <<<"${in_file[i]}"
    gray=$(((r * 21 + g * 71 + bl * 8) / 100))
    got=${on_screen[i]:-}
    [ "$got" = "$gray,$gray,$gray" ] || fail "selected pixel $1,$2 is $got on the screen, its gray is $gray"
done
n=${#inside[@]}
for i in "${!outside[@]}"; do
    set -- ${outside[i]}
    want=${in_file[n + i]}
    got=${on_screen[n + i]:-}
    [ "$got" = "$want" ] || fail "pixel $1,$2 outside the selection is $got on the screen, $want in the file"
done
n=$((n + ${#outside[@]}))
for row in 10 41; do
    dashes=""
    for x in $(seq 17 29); do
        c=${on_screen[n]:-}
        n=$((n + 1))
        case $c in
        0,0,0) dashes+=b ;;
        255,255,255) dashes+=w ;;
        *) fail "edge pixel $x,$row of the selection is $c, neither black nor white" ;;
        esac
    done
    echo "selection edge at row $row: $dashes"
    [[ $dashes == *b* && $dashes == *w* ]] || fail "no black and white dashes on row $row: $dashes"
done
echo "selection: gray inside, colour outside, dashed edges"

echo "imaging view: renderings equal ImageMagick's, the screen shows the image, the wheel zooms, keys scroll"
