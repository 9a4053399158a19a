#!/bin/bash
# The magic wand and the view's mouse tools against ImageMagick and an X server. The part "masks", headless,
# on pictures ImageMagick makes (flat regions with a hole, a diagonal chain of pixels, a posterized plasma):
# the mask of "ikview --wand X,Y,0 --wand-mode 1" equals, pixel for pixel, the seed's component among
# ImageMagick's 4-connected components of equal colour (-connected-components 4), and on the flat picture
# also the pixels ImageMagick's flood fill changes (-fuzz 0 -fill C -draw "color X,Y floodfill", C a colour
# the picture lacks; that fill also joins pixels that touch only at a corner, so a diagonal chain is no case
# for it); the mask of --wand-mode 2 equals the pixels "-fuzz 0 -fill C -opaque SEED" changes. ImageMagick
# makes every reference mask in one process and one python3 compares them all with ikview's (no pixel may
# differ).
# The part "screen", on a virtual X display through the Qt screen: --tool select --filled and a drag with
# xdotool show the file's pixels inverted inside the dragged rectangle and as they are two pixels off each
# edge; --tool wand --filled --wand-mode 1 and a click invert exactly ImageMagick's flood-fill region (pixels
# on its border, corners included, may show the outline's black and white dashes instead); --transition 1
# --to FILE2 --hold 32 shows, held on its way, a colour strictly between the two pictures' and, once a key
# ends it, the second picture.
# Usage: imaging_wand.sh BUILD_DIR [PART]: PART "masks" or "screen", each an entry of its own for CTest;
# without it the script does both. The screen grabs are kept in BUILD_DIR/imaging_wand-screens.
# Budget: 150 s
# Parts: masks screen
set -u
BUILD=$(cd "${1:?build folder}" && pwd)
part=${2:-}
# want PART: whether this run checks that part.
want() { [[ -z $part || $part == "$1" ]]; }
TOOL=$BUILD/tools/ikview
LIB=$(cd "$(dirname "$0")/lib" && pwd)
source "$LIB/xvfb.sh"
source "$LIB/batch.sh"
source "$LIB/pixels.sh"
for tool in convert compare import xdotool timeout python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x "$TOOL" ] || { echo "missing $TOOL: build the target ikview"; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-ikwand.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fail() {
    echo "FAIL: $*"
    for f in "$WORK"/*.out "$WORK"/*.err "$WORK"/list*.err; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done
    exit 1
}
cd "$WORK" || exit 1

# The corpus, 24-bit BMP files, with the commands that made them.
convert -size 60x40 xc:'rgb(200,50,50)' +antialias -fill 'rgb(50,200,50)' -draw 'rectangle 10,5 40,30' \
    -fill 'rgb(200,50,50)' -draw 'rectangle 18,12 26,20' -fill 'rgb(50,50,200)' -draw 'circle 50,32 55,36' \
    -type TrueColor BMP3:flat.bmp || fail "convert of flat.bmp"

# flood_region FILE X Y OUT: the arguments of ImageMagick's flood fill from (X, Y), written to OUT as a PBM
# (the pixels it took black, the others white, as ikview writes its mask), in $flood_args. rgb(3,251,7) is in
# none of the pictures (checked below).
flood_region() {
    flood_args=(\( "$1" -fuzz 0 -fill 'rgb(3,251,7)' -draw "color $2,$3 floodfill"
        -fill white +opaque 'rgb(3,251,7)' -fill black -opaque 'rgb(3,251,7)' -write "$4" +delete \))
}

if want masks; then
    convert -size 20x20 xc:white +antialias -fill black -draw 'line 2,2 17,17' -draw 'line 17,2 10,9' \
        -type TrueColor BMP3:chain.bmp || fail "convert of chain.bmp"
    convert -seed 5 -size 64x48 plasma:fractal -posterize 3 -type TrueColor BMP3:plasma.bmp ||
        fail "convert of plasma.bmp"

    # Seeds: file x y. In flat.bmp the green frame around the red hole, the hole, the background around all,
    # the disc; in chain.bmp a pixel of the diagonal and the white around it; in plasma.bmp a few regions.
    SEEDS="flat 12 6
flat 20 15
flat 0 0
flat 50 32
chain 5 5
chain 0 19
chain 14 5
plasma 0 0
plasma 30 20
plasma 63 47
plasma 10 40"

    # The seeds' colours, one process a picture.
    declare -A seed_colour
    for f in flat chain plasma; do
        format=""
        while read -r g x y; do
            [ "$g" = "$f" ] && format+="$x $y %[pixel:p{$x,$y}]\n"
        done <<<"$SEEDS"
        while read -r x y colour; do
            seed_colour[$f-$x-$y]=$colour
        done < <(convert "$f.bmp" -format "$format" info:)
    done
    # Ours, in one process; ImageMagick's masks, in one process, each a PBM with the region black.
    im_args=()
    while read -r f x y; do
        n="$f-$x-$y"
        for mode in 1 2; do
            batch_add list "$f.bmp --wand $x,$y,0 --wand-mode $mode --mask ours-$mode-$n.pbm" >/dev/null
        done
        flood_region "$f.bmp" "$x" "$y" "flood-$n.pbm"
        im_args+=("${flood_args[@]}")
        im_args+=(\( "$f.bmp" -fuzz 0 -fill 'rgb(3,251,7)' -opaque "${seed_colour[$n]}"
            -fill white +opaque 'rgb(3,251,7)' -fill black -opaque 'rgb(3,251,7)' -write "im-2-$n.pbm" +delete \))
        # The seed's component black, the rest white.
        im_args+=(\( "$f.bmp" -connected-components 4 -fx "u == p{$x,$y} ? 0 : 1" -write "im-1-$n.pbm" +delete \))
    done <<<"$SEEDS"
    batch_run "$TOOL" list
    convert xc:black "${im_args[@]}" null: 2>"$WORK/im.err" || fail "ImageMagick's fills"
    for f in flat chain plasma; do
        has=$(convert "$f.bmp" -fill black +opaque 'rgb(3,251,7)' -fill white -opaque 'rgb(3,251,7)' \
            -format '%[fx:int(mean*w*h+0.5)]' info:)
        [ "$has" = 0 ] || fail "$f.bmp holds the marking colour in $has pixels"
    done
    # Each of ours against its references: "DESCRIPTION<tab>OURS<tab>IMAGEMAGICK'S" a line.
    : >pairs.list
    i=0
    while read -r f x y; do
        n="$f-$x-$y"
        references="1:im-1 2:im-2"
        [ "$f" = flat ] && references+=" 1:flood"
        for ref in $references; do
            mode=${ref%%:*} im=${ref#*:}
            batch_ok list $((i + mode)) ||
                fail "ikview --wand $x,$y,0 --wand-mode $mode on $f.bmp: $(batch_errors list "$n")"
            printf '%s\t%s\t%s\n' "$f.bmp at $x,$y, mode $mode against $im" "ours-$mode-$n.pbm" "$im-$n.pbm" >>pairs.list
        done
        i=$((i + 2))
    done <<<"$SEEDS"
    python3 - pairs.list <<'PY' || fail "a wand's mask differs from ImageMagick's"
import sys
def pbm(path):
    """The pixels of a binary PBM, True for black."""
    data = open(path, "rb").read()
    fields, pos = [], 2
    while len(fields) < 2:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(int(data[start:pos]))
    w, h = fields
    bits, row = data[pos + 1:], (w + 7) // 8
    if data[:2] != b"P4" or len(bits) < row * h:
        raise ValueError("%s is no binary PBM of %dx%d" % (path, w, h))
    return w, h, [bool(bits[y * row + x // 8] & (0x80 >> (x % 8))) for y in range(h) for x in range(w)]
failed = 0
for line in open(sys.argv[1]):
    what, ours, theirs = line.rstrip("\n").split("\t")
    try:
        wo, ho, a = pbm(ours)
        wt, ht, b = pbm(theirs)
    except Exception as e:
        print("FAIL %s: %s" % (what, e))
        failed += 1
        continue
    differ = sum(x != y for x, y in zip(a, b)) if (wo, ho) == (wt, ht) else max(len(a), len(b))
    print("%s: region of %d pixels, %d differ" % (what, sum(b), differ))
    if differ:
        print("FAIL %s differs from ImageMagick's in %d pixels" % (what, differ))
        failed += 1
sys.exit(1 if failed else 0)
PY
    echo "imaging wand: the masks equal ImageMagick's regions"
fi
want screen || exit 0

convert -size 60x40 xc:'rgb(200,40,40)' -type TrueColor BMP3:from.bmp
convert -size 60x40 xc:'rgb(40,40,200)' -type TrueColor BMP3:to.bmp
# The region the wand's click on the screen must invert: ImageMagick's flood fill from the clicked pixel.
flood_region flat.bmp 12 6 flood-flat-12-6.pbm
convert xc:black "${flood_args[@]}" null: || fail "ImageMagick's flood fill of flat.bmp at 12,6"
SHOTS=$BUILD/imaging_wand-screens
rm -rf "$SHOTS" && mkdir -p "$SHOTS"
xvfb_need
cat >"$WORK/inside.sh" <<'INSIDE'
set -u
TOOL=$1 WORK=$2
source "$3"
origin() { # name: the image's top-left corner on the screen
    local cx cy ox oy
    read -r cx cy < <(sed -n 's/^client \([0-9]*\),\([0-9]*\) .*/\1 \2/p' "$WORK/$1.out")
    read -r ox oy < <(sed -n 's/^offset \([0-9]*\),\([0-9]*\)$/\1 \2/p' "$WORK/$1.out")
    [ -n "${cx:-}" ] && [ -n "${ox:-}" ] && echo $((cx + ox)) $((cy + oy))
}

# inverted_at FILE X Y: the inverse of the file's colour at bitmap pixel (X, Y), as ImageMagick names it.
inverted_at() {
    convert "$1" -negate -format "%[pixel:p{$2,$3}]" info:
}
# A rectangle dragged from bitmap pixel (5, 5) to (45, 35): the button pressed and the pointer half-way, then,
# once the dragged outline's black and white dashes show along its top edge, at its end and released; the
# grab once two pixels inside show inverted.
ikview_start select "$WORK/flat.bmp" --tool select --filled
if read -r ix iy < <(origin select); then
    inverted_15_12=$(inverted_at "$WORK/flat.bmp" 15 12)
    inverted_35_28=$(inverted_at "$WORK/flat.bmp" 35 28)
    xdotool mousemove $((ix + 5)) $((iy + 5)) mousedown 1 mousemove $((ix + 25)) $((iy + 20))
    wait_for_pixels "$WORK/drag.png" 20 "rgb(0,0,0)" 1 "20x1+$((ix + 5))+$((iy + 5))"
    xdotool mousemove $((ix + 45)) $((iy + 35)) mouseup 1
    selected() {
        wait_pixels_there "$WORK/select.png" "$inverted_15_12" 1 "1x1+$((ix + 15))+$((iy + 12))" &&
            wait_pixels_there "$WORK/select.png" "$inverted_35_28" 1 "1x1+$((ix + 35))+$((iy + 28))"
    }
    wait_for_grab "$WORK/select.png" 20 selected
fi
ikview_stop select

# A wand click on the green frame; the grab once the clicked pixel shows inverted.
ikview_start wand "$WORK/flat.bmp" --tool wand --filled --wand-mode 1
if read -r ix iy < <(origin wand); then
    xdotool mousemove $((ix + 12)) $((iy + 6)) click 1
    wait_for_pixels "$WORK/wand.png" 20 "$(inverted_at "$WORK/flat.bmp" 12 6)" 1 "1x1+$((ix + 12))+$((iy + 6))"
fi
ikview_stop wand

# The dissolve, held by ikview at its first frame a 32nd of the way or more (--hold): the check judges a frame
# the program says it holds, so however slowly a busy machine grabs and runs the transition's clock, the middle
# is not missed. Its 60 s can only end unseen if a tick of its timer comes later than 58 s after the one before.
# A grab once the middle shows a colour strictly between the two pictures' (their red and blue channels are
# 200 and 40 and the other way round); a key ends the transition, and another grab once it shows the second
# picture.
ikview_start dissolve "$WORK/from.bmp" --transition 1 --to "$WORK/to.bmp" --duration 60000 --hold 32
held() { grep -q '^held at progress' "$WORK/dissolve.out"; }
if read -r ix iy < <(origin dissolve) && wait_until 20 held; then
    between() {
        local r g b
        IFS=, read -r r g b < <(convert "$WORK/half.png" -format \
            "%[fx:int(255*p{$((ix + 30)),$((iy + 20))}.r+0.5)],%[fx:int(255*p{$((ix + 30)),$((iy + 20))}.g+0.5)],%[fx:int(255*p{$((ix + 30)),$((iy + 20))}.b+0.5)]" info:)
        [ "${r:-0}" -gt 40 ] && [ "$r" -lt 200 ] && [ "${b:-0}" -gt 40 ] && [ "$b" -lt 200 ]
    }
    wait_for_grab "$WORK/half.png" 10 between
    window=$(xdotool search --onlyvisible --pid "$(cat "$WORK/dissolve.pid")" 2>/dev/null | head -n 1)
    xdotool windowfocus --sync "$window" key space
    wait_for_pixels "$WORK/done.png" 20 "rgb(40,40,200)" 1 "1x1+$((ix + 30))+$((iy + 20))"
fi
ikview_stop dissolve
true
INSIDE
xvfb_start 800x600x24 || exit 1
bash "$WORK/inside.sh" "$TOOL" "$WORK" "$LIB/ikview.sh"
cp "$WORK"/*.png "$SHOTS"/ 2>/dev/null
for name in select wand dissolve; do
    status=$(cat "$WORK/$name.status" 2>/dev/null)
    [ "$status" = 0 ] || fail "ikview ($name) ended with status '$status' when its window was closed"
done

inverted() { IFS=, read -r r g b <<<"$1"; echo "$((255 - r)),$((255 - g)),$((255 - b))"; }
image_at() { # name: the image's top-left corner on the screen
    local cx cy ox oy
    read -r cx cy < <(sed -n 's/^client \([0-9]*\),\([0-9]*\) .*/\1 \2/p' "$WORK/$1.out")
    read -r ox oy < <(sed -n 's/^offset \([0-9]*\),\([0-9]*\)$/\1 \2/p' "$WORK/$1.out")
    echo $((cx + ox)) $((cy + oy))
}

grep -q '^ready' "$WORK/select.out" && [ -f "$WORK/select.png" ] || fail "ikview did not show the rectangle tool"
read -r ix iy < <(image_at select)
# Inside the rectangle (bitmap 5..45 x 5..35), away from its edges and grips: inverted. Two pixels off each
# edge, between the grips: the file's. The file's and the screen's pixels, one process each.
inside=("15 12" "35 28" "22 16" "30 9")
beside=("3 12" "48 12" "12 3" "12 38" "3 28" "48 28" "34 3" "34 38")
file_at=() screen_at=()
for p in "${inside[@]}" "${beside[@]}"; do
    set -- $p
    file_at+=("$1,$2") screen_at+=("$((ix + $1)),$((iy + $2))")
done
mapfile -t in_file < <(pixels flat.bmp "${file_at[@]}")
mapfile -t on_screen < <(pixels "$WORK/select.png" "${screen_at[@]}")
for i in "${!inside[@]}"; do
    set -- ${inside[i]}
    want=$(inverted "${in_file[i]}")
    got=${on_screen[i]:-}
    [ "$got" = "$want" ] || fail "selected pixel $1,$2 is $got on the screen, the inverse of the file's is $want"
done
for i in "${!beside[@]}"; do
    set -- ${beside[i]}
    want=${in_file[i + ${#inside[@]}]}
    got=${on_screen[i + ${#inside[@]}]:-}
    [ "$got" = "$want" ] || fail "pixel $1,$2 beside the rectangle is $got on the screen, $want in the file"
done
echo "rectangle tool: inverted inside, the file's pixels two off each edge"

grep -q '^ready' "$WORK/wand.out" && [ -f "$WORK/wand.png" ] || fail "ikview did not show the wand tool"
read -r ix iy < <(image_at wand)
convert "$WORK/wand.png" -crop "60x40+$ix+$iy" +repage wand-crop.ppm
convert flat.bmp flat.ppm
python3 - flat.ppm wand-crop.ppm flood-flat-12-6.pbm <<'PY' || fail "the wand's click on the screen"
import sys
def ppm(path):
    data = open(path, "rb").read()
    parts = data.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    pixels = parts[4]
    return w, h, [tuple(pixels[3 * i:3 * i + 3]) for i in range(w * h)]
def pbm(path):
    data = open(path, "rb").read()
    parts = data.split(maxsplit=3)
    w, h = int(parts[1]), int(parts[2])
    bits, row = parts[3], (w + 7) // 8
    return [[bool(bits[y * row + x // 8] & (0x80 >> (x % 8))) for x in range(w)] for y in range(h)]
w, h, file = ppm(sys.argv[1])
_, _, screen = ppm(sys.argv[2])
region = pbm(sys.argv[3])
def border(x, y):
    return any(0 <= x + dx < w and 0 <= y + dy < h and region[y + dy][x + dx] != region[y][x]
               for dx in (-1, 0, 1) for dy in (-1, 0, 1))
bad, inverted, dashes = [], 0, 0
for y in range(h):
    for x in range(w):
        f, s = file[y * w + x], screen[y * w + x]
        want = tuple(255 - c for c in f) if region[y][x] else f
        if s == want:
            inverted += region[y][x]
        elif border(x, y) and s in ((0, 0, 0), (255, 255, 255)):
            dashes += 1
        else:
            bad.append((x, y, s, want))
size = sum(map(sum, region))
print(f"wand click: {inverted} of the region's {size} pixels inverted, {dashes} border pixels dashed, "
      f"{len(bad)} wrong")
for b in bad[:10]:
    print("  pixel %d,%d is %s on the screen, %s expected" % b)
sys.exit(1 if bad or inverted < size // 2 else 0)
PY

grep -q '^transition 1 60000 ms' "$WORK/dissolve.out" || fail "ikview did not start the dissolve"
grep -q '^held at progress' "$WORK/dissolve.out" || fail "ikview did not hold the dissolve between the pictures"
read -r ix iy < <(image_at dissolve)
half=$(pixel "$WORK/half.png" $((ix + 30)) $((iy + 20)))
done=$(pixel "$WORK/done.png" $((ix + 30)) $((iy + 20)))
echo "dissolve from 200,40,40 to 40,40,200: $half held on its way, $done at the end"
IFS=, read -r r g b <<<"$half"
[ "$r" -gt 40 ] && [ "$r" -lt 200 ] && [ "$b" -gt 40 ] && [ "$b" -lt 200 ] && [ "$g" = 40 ] ||
    fail "held on its way the dissolve shows $half, not strictly between the two colours"
[ "$done" = "40,40,200" ] || fail "after the dissolve the screen shows $done, not the second picture's 40,40,200"

echo "imaging wand: masks equal ImageMagick's fills, the mouse selects and inverts, the dissolve passes through"
