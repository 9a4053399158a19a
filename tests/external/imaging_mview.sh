#!/bin/bash
# The multi-image view against ImageMagick and an X server. First, headless: JPEG and PNG files made by
# ImageMagick go through ikmview --thumbs into 100 x 80 cells; each stored thumbnail has the size the fit
# keeping the aspect ratio gives (trunc(w f) x trunc(h f), f = min(80 / h, 100 / w), at least 1) and reaches
# 30 dB PSNR against "convert -resize WxH!" of the same file. Then on a virtual X display through the Qt
# screen, with 24 pictures of one colour each in a grid of 3 columns of 80 x 60 cells (4-pixel gaps): each
# cell shows its picture's colour at its place (4 + 84 c, 4 + 64 r), the red selection frame lies around the
# first cell and moves to the second with the Right key, one wheel notch towards the user (xdotool click 5)
# scrolls one row (64 pixels) so that the first row of cells shows the second row's pictures, and with
# --play-on-key, from a key on, the cell at the origin shows the pictures one after another, in the order the
# view says it draws them: judged from the X server's record of what ikmview drew there (lib/screen_record.sh),
# by the server's clock, not from grabs that must come while a picture is up.
# $1 is the build folder. With IKMVIEW_SCREENSHOTS=DIR the screen grabs are kept in DIR.
# Budget: 150 s
set -u
BUILD=${1:?build folder}
TOOL=$BUILD/tools/ikmview
LIB=$(cd "$(dirname "$0")/lib" && pwd)
source "$LIB/xvfb.sh"
for tool in convert compare import xdotool timeout; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x "$TOOL" ] || { echo "missing $TOOL: build the target tool_ikmview"; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-ikmview.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fail() {
    echo "FAIL: $*"
    for f in "$WORK"/*.out "$WORK"/*.err; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done
    exit 1
}

# The thumbnail corpus, with the commands that made it.
mkdir -p "$WORK/files" "$WORK/thumbs"
convert -size 300x200 -seed 7 plasma:fractal "$WORK/files/plasma.jpg" || fail "convert plasma:fractal plasma.jpg"
convert rose: -resize 210x140! "$WORK/files/rose.png" || fail "convert rose: -resize 210x140! rose.png"
convert -size 40x20 gradient:red-blue "$WORK/files/small.png" || fail "convert gradient:red-blue small.png"
convert -size 120x300 -seed 3 plasma:fractal -quality 90 "$WORK/files/tall.jpg" || fail "convert plasma tall.jpg"
"$TOOL" "$WORK/files" --thumb 100 80 --thumbs "$WORK/thumbs" >"$WORK/thumbs.out" 2>"$WORK/thumbs.err" ||
    fail "ikmview --thumbs"
for file in plasma.jpg rose.png small.png tall.jpg; do
    name=${file%.*}
    read -r w h < <(identify -format '%w %h' "$WORK/files/$file")
    want=$(awk -v w="$w" -v h="$h" 'BEGIN { f = 80 / h; if (100 / w < f) f = 100 / w;
        a = int(w * f); b = int(h * f); if (a < 1) a = 1; if (b < 1) b = 1; printf "%dx%d", a, b }')
    got=$(sed -n "s/^thumb $name \([0-9]*x[0-9]*\)$/\1/p" "$WORK/thumbs.out")
    [ "$got" = "$want" ] || fail "$file (${w}x$h): thumbnail $got, the fit gives $want"
    convert "$WORK/files/$file" -resize "$want!" "$WORK/ref-$name.ppm"
    psnr=$(compare -metric PSNR "$WORK/thumbs/$name.ppm" "$WORK/ref-$name.ppm" null: 2>&1)
    echo "$file ${w}x$h: thumbnail $got, PSNR against convert -resize $want! $psnr dB"
    awk -v p="$psnr" 'BEGIN { exit !(p == "inf" || p >= 30) }' || fail "$file: PSNR $psnr dB is below 30"
done

# The grid corpus: 24 pictures of one colour each, 64 x 64, written by one ImageMagick process.
mkdir -p "$WORK/grid" "$WORK/play"
made=()
for i in $(seq 0 23); do
    colour="rgb($(((i * 53 + 40) % 256)),$(((i * 97 + 10) % 256)),$(((i * 31 + 200) % 256)))"
    made+=("xc:$colour" -write "$WORK/grid/p$(printf %02d "$i").png")
    [ "$i" -lt 23 ] && made+=(+delete)
    echo "$colour" >>"$WORK/colours"
done
convert -size 64x64 "${made[@]}" null: || fail "convert of the 24 grid pictures"
cp "$WORK/grid/p00.png" "$WORK/grid/p01.png" "$WORK/grid/p02.png" "$WORK/play/"

xvfb_need
cat >"$WORK/inside.sh" <<'INSIDE'
set -u
TOOL=$1 WORK=$2
source "$3"
source "$4/wait.sh"
source "$4/pixels.sh"
source "$4/screen_record.sh"
# The tool's pictures reach the X server in requests the record reads, not through shared memory.
export QT_XCB_NO_MITSHM=1
mapfile -t colours <"$WORK/colours"
wait_line() { # name, pattern: up to 4 s
    wait_until 4 grep -q "$2" "$WORK/$1.out"
}
client() { sed -n 's/^client \([0-9]*\),\([0-9]*\) .*/\1 \2/p' "$WORK/$1.out"; }
colour() { # file x y: "rgb(r,g,b)"
    convert "$1" -format "rgb(%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)])" info:
}
# The grab once the middle of cell 0 (at client offset X, Y) shows picture N's colour.
cell_shows() { # name file x y n
    local cx cy
    read -r cx cy < <(client "$1")
    [ -n "${cx:-}" ] && wait_pixels_there "$2" "$(sed -n "$(($5 + 1))p" "$WORK/colours")" 1 "1x1+$((cx + $3))+$((cy + $4))"
}

# The grab once the cells of the first rows (loaded in the background) show their pictures' colours (read
# by one ImageMagick process a grab).
all_cells() { # file
    local gx gy i at=() got
    read -r gx gy < <(client grid)
    [ -n "${gx:-}" ] || return 1
    for i in $(seq 0 11); do
        at+=("$((gx + 4 + 84 * (i % 3) + 40)),$((gy + 4 + 64 * (i / 3) + 30))")
    done
    mapfile -t got < <(pixels "$1" "${at[@]}")
    for i in $(seq 0 11); do
        [ "rgb(${got[$i]:-})" = "${colours[$i]}" ] || return 1
    done
}
ikview_start grid "$WORK/grid" --thumb 80 60 --grid 3
wait_for_grab "$WORK/grid.png" 20 all_cells "$WORK/grid.png"
# Right: the frame moves to the second cell.
xdotool key Right
wait_line grid '^selected 1'
read -r gx gy < <(client grid)
wait_for_pixels "$WORK/right.png" 20 "rgb(255,0,0)" 1 "1x1+$((gx + 88 - 1))+$((gy + 34))"
# The wheel over the view, one notch towards the user.
xdotool mousemove $((gx + 150)) $((gy + 150))
wait_for_grab "$WORK/before-wheel.png" 5 true
xdotool click 5
wait_line grid '^view 0,64'
wait_for_grab "$WORK/wheel.png" 20 cell_shows grid "$WORK/wheel.png" 44 34 3
ikview_stop grid

# Playing: the cell at the origin shows the three pictures in turn, each for 3 s; ikmview says "playing N" as
# it draws picture N. The record follows the cell from before the key that starts the play: each of its
# paints counts the three pictures' colours there. Picture 0 shows in the cell before the play too, and
# repainted by the play it may change no pixel: the record must see pictures 1 and 2, then 0 as the play
# comes round again.
ikview_start play "$WORK/play" --thumb 80 60 --play-on-key --delay 3000
read -r px py < <(client play)
window=$(xdotool search --onlyvisible --pid "$(cat "$WORK/play.pid")" 2>/dev/null | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^\(X\|Y\)=/W_\1=/p')"
screen_record_start "$WORK/play.rec" --paint "$window" "80x60+$((px - W_X))+$((py - W_Y))" "${colours[@]:0:3}" ||
    echo "the screen record did not start: $(cat "$WORK/play.rec.err")" >"$WORK/play-wrong"
xdotool windowfocus --sync "$window" key space
# The pictures the cell showed, in turn: N whenever picture N's colour covers most of the 60 x 60 it is drawn
# at, another picture than the one before.
shown() {
    awk '$2 == "paint" { for (n = 0; n < 3; ++n) if ($(4 + n) >= 3000 && n != last) { printf "%d", n; last = n } }' \
        "$WORK/play.rec"
}
played() { [ "$(shown | wc -c)" -ge 3 ]; }
wait_until 40 played
screen_record_stop || echo "the screen record failed" >>"$WORK/play-wrong"
shown >"$WORK/played"
ikview_stop play
true
INSIDE
xvfb_start 800x600x24 || exit 1
timeout $(stretch 120) bash "$WORK/inside.sh" "$TOOL" "$WORK" "$LIB/ikview.sh" "$LIB"
if [ -n "${IKMVIEW_SCREENSHOTS:-}" ]; then
    mkdir -p "$IKMVIEW_SCREENSHOTS"
    cp "$WORK"/*.png "$IKMVIEW_SCREENSHOTS/" 2>/dev/null
fi

source "$LIB/pixels.sh"
rgb_at() { # file x y: "rgb(r,g,b)"
    echo "rgb($(pixel "$1" "$2" "$3"))"
}
grep -q '^ready' "$WORK/grid.out" || fail "ikmview did not show the grid"
for name in grid play; do
    status=$(cat "$WORK/$name.status" 2>/dev/null)
    [ "$status" = 0 ] || fail "ikmview ($name) ended with status '$status' when its window was closed"
done
read -r cx cy cw ch < <(sed -n 's/^client \([0-9]*\),\([0-9]*\) \([0-9]*\)x\([0-9]*\)$/\1 \2 \3 \4/p' "$WORK/grid.out")
# The cells of the first four rows (the fourth partly shown): the 64 x 64 picture fitted to 60 x 60 in the
# middle of its 80 x 60 cell.
mapfile -t colours <"$WORK/colours"
cells=() at=()
for i in $(seq 0 11); do
    [ $((4 + 64 * (i / 3) + 30)) -lt "$ch" ] || continue
    cells+=("$i") at+=("$((cx + 4 + 84 * (i % 3) + 40)),$((cy + 4 + 64 * (i / 3) + 30))")
done
mapfile -t got < <(pixels "$WORK/grid.png" "${at[@]}")
for k in "${!cells[@]}"; do
    i=${cells[$k]}
    [ "rgb(${got[$k]:-})" = "${colours[$i]}" ] ||
        fail "cell $i (column $((i % 3)), row $((i / 3))) shows rgb(${got[$k]:-}) at ${at[$k]}, its picture is ${colours[$i]}"
done
echo "grid: ${cw}x$ch client at $cx,$cy, the cells of 12 pictures at their places"
# The frame: red one pixel left of the selected cell, first the first, then (after Right) the second.
red="rgb(255,0,0)"
[ "$(rgb_at "$WORK/grid.png" $((cx + 3)) $((cy + 34)))" = "$red" ] || fail "no red frame left of the first cell"
[ "$(rgb_at "$WORK/right.png" $((cx + 87)) $((cy + 34)))" = "$red" ] || fail "no red frame left of the second cell after Right"
[ "$(rgb_at "$WORK/right.png" $((cx + 3)) $((cy + 34)))" != "$red" ] || fail "the first cell keeps its frame after Right"
echo "selection frame: around cell 0, after Right around cell 1"
grep -q '^view 0,64$' "$WORK/grid.out" || fail "one wheel notch did not scroll one row (64 pixels)"
[ "$(rgb_at "$WORK/wheel.png" $((cx + 44)) $((cy + 34)))" = "$(sed -n 4p "$WORK/colours")" ] ||
    fail "after the wheel the first row does not show the second row's pictures"
echo "wheel: scrolled to 0,64, the first row shows pictures 3 to 5"
grep -q '^ready' "$WORK/play.out" || fail "ikmview did not show the played pictures"
[ ! -s "$WORK/play-wrong" ] || fail "playing: $(head -n 1 "$WORK/play-wrong")"
# The pictures in the order the view said it drew them, from the first on, and as the record saw them.
said=$(sed -n 's/^playing \([0-9]*\)$/\1/p' "$WORK/play.out" | tr -d '\n')
played=$(cat "$WORK/played" 2>/dev/null)
echo "playing: ikmview said it drew $said, the record saw the cell show $played"
[ "${played:0:3}" = 120 ] || fail "playing: the cell showed the pictures '$played', not 1, 2 and 0 again"
[ "${said:1:${#played}}" = "$played" ] || fail "playing: the cell showed $played where ikmview said it drew $said"
awk -v o="$said" 'BEGIN { for (i = 1; i <= length(o); ++i) if (substr(o, i, 1) != (i - 1) % 3) exit 1 }' ||
    fail "playing drew the pictures as '$said'"

echo "imaging mview: thumbnails, grid, selection, wheel and play as expected"
