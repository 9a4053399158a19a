#!/bin/bash
# WMF and EMF files that LibreOffice wrote from SVG drawings (filled shapes, thick strokes, a Bézier path, text,
# an embedded PNG, a gradient and a clip path), played by our metafile player and compared with LibreOffice's
# own rendering of the same files. Files and renderings are kept in tests/data/metafile/libreoffice/ (its
# regenerate.sh writes them with LibreOffice, which is too slow to start in every run). picdump (through the
# pictures) and picdump --io (through the metafile import) render every file; at least 95% of our pixels must
# lie within 10% colour distance of the reference pixel or one of its neighbours (the reference scaled to our
# size).
# Cut short: shapes-e.emf and image.wmf cut at 1, 5, 30, 50, 90 and 99% of their bytes, one byte short and
# after their headers, each through the pictures, --io and --imagekit (the editor's insert road), must be
# written (status 0, as a damaged GIF is) with the warning "the file is damaged: the metafile ends early";
# the whole files must say nothing, and the cut one byte short (only the end record lost) must draw exactly
# what the whole file draws.
# Records that stop before their end record where neither the bytes nor the header's size show it: the same
# two files with the record in the middle of their records given a size of 0, or one below a record's header
# (EMF 4 bytes, WMF 2 words), and cut before that record with the header's size set to the bytes there or half
# of them. Each road writes them with the warning that names what is wrong, and each draws what the records
# before that one draw (the same pixels for all four).
# $1 is the build folder.
# Budget: 90 s
set -u
BUILD=$(cd "${1:?build folder}" && pwd)
PICDUMP=$BUILD/tools/picdump
HERE=$(cd "$(dirname "$0")" && pwd)
DATA=$HERE/../data/metafile/libreoffice
for tool in python3 convert timeout; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -x "$PICDUMP" ] || { echo "missing $PICDUMP: build the target tool_picdump"; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-metafile-lo.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
source "$HERE/lib/batch.sh"

# Every rendering in one picdump process, then every comparison in one Python process.
files=(shapes.wmf image.wmf text.wmf shapes-e.emf image-e.emf text-e.emf)
runs=() pairs=() names=() compared=()
for f in "${files[@]}"; do
    convert "$DATA/${f%.*}.ref.png" -depth 8 "$f.ref.ppm"
    runs+=("$(batch_add runs.txt "$DATA/$f" "$f.pictures.pam")") names+=("$f through the pictures")
    runs+=("$(batch_add runs.txt --io "$DATA/$f" "$f.io.pam")") names+=("$f through the io")
done
batch_run "$PICDUMP" runs.txt

status=0
i=0
for f in "${files[@]}"; do
    for road in pictures io; do
        if batch_ok runs.txt "${runs[$i]}"; then
            pairs+=("$f.$road.pam" "$f.ref.ppm") compared+=("${names[$i]}")
        else
            echo "FAIL: picdump could not render ${names[$i]}: $(batch_errors runs.txt "$f")"
            status=1
        fi
        i=$((i + 1))
    done
done
[ ${#pairs[@]} -gt 0 ] || exit 1
python3 "$HERE/lib/metafile_compare.py" reference "${pairs[@]}" > results.txt || status=1
i=0
while read -r result; do
    echo "${compared[$i]} against LibreOffice: $result"
    i=$((i + 1))
done < results.txt

# queue_roads LIST NAME ARRAY: queues NAME through the three roads (the pictures, --io and --imagekit) into
# LIST, each run's messages in NAME.ROAD.err, and adds "RUN NAME ROAD" to ARRAY for each.
queue_roads() {
    local -n queued=$3
    local road option
    for road in pictures io imagekit; do
        option=--$road
        [ $road = pictures ] && option=""
        queued+=("$(batch_add "$1" $option "$2" "$2.$road.pam" 2\> "$2.$road.err") $2 $road")
    done
}

# The cuts and the records stopped in the middle, every road in one picdump process; each run's messages in a
# file of its own. said[NAME]: how the warning of NAME starts (empty for the whole files, which say nothing).
declare -A header=([shapes-e.emf]=108 [image.wmf]=40) said
damage=()
for f in shapes-e.emf image.wmf; do
    size=$(stat -c %s "$DATA/$f")
    for n in whole $((size / 100)) $((size / 20)) $((size * 3 / 10)) $((size / 2)) $((size * 9 / 10)) \
        $((size * 99 / 100)) $((size - 1)) "${header[$f]}"; do
        name=cut-$n-$f
        if [ "$n" = whole ]; then
            cp "$DATA/$f" "$name" && said[$name]=""
        else
            head -c "$n" "$DATA/$f" > "$name" && said[$name]="the metafile ends early"
        fi
        queue_roads damage.txt "$name" damage
    done
done
# The records stopped in the middle, each with its warning ("NAME WARNING" a line).
python3 - "$DATA" <<'PY' > shapes.txt
import struct, sys
for f in ('shapes-e.emf', 'image.wmf'):
    data = bytearray(open(sys.argv[1] + '/' + f, 'rb').read())
    wmf = f.endswith('.wmf')
    # The records' offsets, up to the end record.
    at, starts = 40 if wmf else 0, []
    while True:
        starts.append(at)
        if wmf:
            words, fn = struct.unpack_from('<IH', data, at)
            if fn == 0:
                break
            at += 2 * words
        else:
            kind, size = struct.unpack_from('<II', data, at)
            if kind == 14:
                break
            at += size
    middle = starts[len(starts) // 2]
    unit, header = ('words', 3) if wmf else ('bytes', 8)
    for size in (0, 2 if wmf else 4):
        shaped = bytearray(data)
        struct.pack_into('<I', shaped, middle if wmf else middle + 4, size)
        name = 'record-%d-%s' % (size, f)
        open(name, 'wb').write(shaped)
        print(name, 'a record at byte %d gives its size as %d %s, less than a record\'s header (%d %s): '
              'the records from there on are not drawn' % (middle, size, unit, header, unit))
    for share in (1, 2):
        cut = bytearray(data[:middle])
        declared = middle // share
        if wmf:
            struct.pack_into('<I', cut, 28, (declared - 22) // 2)
        else:
            struct.pack_into('<I', cut, 48, declared)
        name = 'boundary-%d-%s' % (share, f)
        open(name, 'wb').write(cut)
        print(name, 'the metafile ends early, before its end record')
PY

while read -r name words; do
    said[$name]=$words
    queue_roads damage.txt "$name" damage
done < shapes.txt
batch_run "$PICDUMP" damage.txt
warned=0
for entry in "${damage[@]}"; do
    read -r run name road <<< "$entry"
    err=$(cat "$name.$road.err")
    if ! batch_ok damage.txt "$run"; then
        echo "FAIL: picdump $road of $name did not write it: $err"
        status=1
    elif [ -z "${said[$name]}" ]; then
        [ -z "$err" ] || { echo "FAIL: picdump $road of the whole file said: $err"; status=1; }
    elif [[ $err == "picdump: $name: warning: the file is damaged: ${said[$name]}"* ]]; then
        warned=$((warned + 1))
    else
        echo "FAIL: picdump $road of $name did not say \"${said[$name]}\": $err"
        status=1
    fi
done
# Only the end record lost draws what the whole file draws; the records stopped in the middle what the
# records before the stop draw.
for f in shapes-e.emf image.wmf; do
    short=cut-$(($(stat -c %s "$DATA/$f") - 1))-$f
    cmp -s "$short.pictures.pam" "cut-whole-$f.pictures.pam" ||
        { echo "FAIL: $short (only its end record lost) draws other pixels than the whole file"; status=1; }
    for name in record-*-$f boundary-2-$f; do
        for road in pictures io imagekit; do
            cmp -s "$name.$road.pam" "boundary-1-$f.$road.pam" || {
                echo "FAIL: picdump $road of $name draws other pixels than the records before the stop"
                status=1
            }
        done
    done
done
echo "metafiles cut short or whose records stop in the middle: $warned of 72 runs written with the warning" \
    "that names what is wrong"
exit $status
