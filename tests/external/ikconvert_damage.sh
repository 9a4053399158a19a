#!/usr/bin/env bash
# tools/ikconvert says what is wrong with a file. A baseline and a progressive JPEG made by cjpeg and cut
# short are read to the pixels djpeg gives them, with a warning that the file is damaged and the exit status
# of a damaged read (3; djpeg warns "Premature end of JPEG file" and exits 2); so is a GIF whose LZW data ends
# before its image is full. Every file under tests/data then goes through ikconvert: a refusal exits 1 with
# a message that names what is wrong (never the bare "could not be read"), a damaged file that is read
# exits 3 with a warning, and a file that reads cleanly prints nothing.
# Usage: ikconvert_damage.sh BUILD_DIR. Exits 77 when a tool is missing.
# Budget: 120 s
set -u

build=$(cd "${1:?usage: ikconvert_damage.sh BUILD_DIR}" && pwd)
ikconvert=$build/tools/ikconvert
data=$(cd "$(dirname "$0")/../data" && pwd)
for tool in convert cjpeg djpeg cmp python3; do
    command -v $tool >/dev/null 2>&1 || { echo "skip: $tool is missing"; exit 77; }
done
[[ -x $ikconvert ]] || { echo "skip: $ikconvert is not built"; exit 77; }
source "$(cd "$(dirname "$0")" && pwd)/lib/batch.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/loomwick-damage-XXXXXX")
[[ -n ${KEEP:-} ]] || trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0

# pixels FILE: the RGB bytes of a PAM file written by ikconvert.
pixels() {
    tail -c "+$(($(grep -abo ENDHDR "$1" | cut -d: -f1) + 8))" "$1" |
        python3 -c 'import sys; d = sys.stdin.buffer.read(); sys.stdout.buffer.write(bytes(b for i, b in enumerate(d) if i % 4 != 3))'
}

# ---- JPEG files cut short: djpeg's pixels, a warning, status 3 ----------------------------------------------
convert -seed 3 -size 48x40 plasma:fractal -depth 8 source.ppm || exit 1
cjpeg -baseline -quality 90 -outfile baseline.jpg source.ppm
cjpeg -progressive -quality 90 -outfile progressive.jpg source.ppm
for kind in baseline progressive; do
    size=$(stat -c %s "$kind.jpg")
    head -c $((size * 3 / 5)) "$kind.jpg" >"$kind-cut.jpg"
    djpeg -pnm -outfile "$kind-cut.ppm" "$kind-cut.jpg" 2>"$kind-djpeg.err"
    djpeg_status=$?
    grep -q "Premature end of JPEG file" "$kind-djpeg.err" ||
        { echo "FAIL: djpeg does not see $kind-cut.jpg as cut short ($djpeg_status: $(cat "$kind-djpeg.err"))"; fail=1; }
    "$ikconvert" "$kind-cut.jpg" "$kind-cut.pam" 2>"$kind.err"
    status=$?
    if [[ $status -ne 3 ]] || ! grep -q "warning: the file is damaged: Premature end of JPEG file" "$kind.err"; then
        echo "FAIL: $kind-cut.jpg: status $status, messages: $(cat "$kind.err")"
        fail=1
        continue
    fi
    tail -c $((48 * 40 * 3)) "$kind-cut.ppm" >"$kind.want"
    pixels "$kind-cut.pam" >"$kind.ours"
    if cmp -s "$kind.ours" "$kind.want"; then
        echo "$kind-cut.jpg: djpeg's pixels, status 3: $(cat "$kind.err")"
    else
        echo "FAIL: $kind-cut.jpg: ikconvert's pixels differ from djpeg's"
        fail=1
    fi
done

# ---- a GIF whose LZW data ends after 2 of its 4 pixels -------------------------------------------------------
# Screen and image 4 x 1, table black, white, red, blue; code size 2; codes clear, 1, 2, end.
python3 - <<'EOF'
open("short.gif", "wb").write(bytes([
    *b"GIF89a", 4, 0, 1, 0, 0x81, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255,
    0x2C, 0, 0, 0, 0, 4, 0, 1, 0, 0, 2, 2, 0x8C, 0x0A, 0, 0x3B]))
EOF
"$ikconvert" short.gif short.pam 2>short.err
status=$?
if [[ $status -eq 3 ]] && grep -q "warning: the file is damaged: the image data ends before the image is full (2 of 4 pixels)" short.err &&
    [[ $(pixels short.pam | od -An -v -tu1 | xargs) == "255 255 255 255 0 0 0 0 0 0 0 0" ]]; then
    echo "short.gif: white, red and two pixels of colour 0, status 3"
else
    echo "FAIL: short.gif: status $status, messages: $(cat short.err), pixels $(pixels short.pam | od -An -v -tu1 | xargs)"
    fail=1
fi

# ---- every file under tests/data ----------------------------------------------------------------------------
# Four processes side by side: one valid picture of 16384 x 16384 takes most of the sweep's time on its own.
n=0
declare -a files lists lines
while IFS= read -r f; do
    n=$((n + 1))
    files[n]=$f
    lists[n]=all-$((n % 4)).list
    lines[n]=$(batch_add "${lists[n]}" "$f" "out$n.pam" "2>" "err$n.txt")
done < <(find "$data" -type f | sort)
batch_lanes "$ikconvert" all-*.list
refused=0 damaged=0 read=0
for i in $(seq 1 "$n"); do
    f=${files[i]#"$data"/}
    status=$(sed -n "${lines[i]}p" "${lists[i]}.status" | cut -d' ' -f1)
    message=$(cat "err$i.txt" 2>/dev/null)
    case $status in
    0)
        read=$((read + 1))
        [[ -z $message ]] || { echo "FAIL: $f: read cleanly, yet: $message"; fail=1; }
        ;;
    1)
        refused=$((refused + 1))
        if [[ -z $message ]] || grep -qE "could not be read$|gave no reason" <<<"$message"; then
            echo "FAIL: $f: refused without a reason: $message"
            fail=1
        fi
        ;;
    3)
        damaged=$((damaged + 1))
        grep -q "warning: the file is damaged: ." <<<"$message" || { echo "FAIL: $f: status 3 without a warning: $message"; fail=1; }
        echo "$f: read, but damaged: ${message#*: warning: }"
        ;;
    *)
        echo "FAIL: $f: status ${status:-none}: $message"
        fail=1
        ;;
    esac
done
echo "tests/data: $n files, $read read, $damaged read but damaged, $refused refused with a reason"

exit $fail
