# Metafiles whose work escaped the fill budget: records that test, gather or flatten far more than they write
# (pies and chords of huge boxes, zig-zags with a one-pixel pen, curves at +-2^30 and their widened path, tens
# of thousands of clip exclusions, half a million texts that write nothing) or that do all their work inside one record (5000 gradient triangles); and
# large pictures (2800 x 2800, 8000 x 8000) of work whose units cost far more than a filled pixel (gradient
# triangles, polygons whose rows 100,000 edges cross), beside ordinary large pages that are drawn whole. Sourced
# by hostile_images.sh for its parts "metafile_shapes", "metafile_curves", "metafile_2800", "metafile_2800_pages"
# and "metafile_8000", whose run (256 MB, 2 s of processor time), $build and $fail it uses; lib/hostile_metafiles.py writes the files. Each goes through the
# three roads: the pictures (picdump, a picture of more than 64 MB in bands), the I/O component's import
# (picdump --io) and the editor's Insert (picdump --imagekit), which draw a large one at 2800 x 2800 at most.
# Each is drawn within the budget, in whole or, where the budget ends the play, in part with the warning.
# ikconvert and ikdecode read no metafiles: they refuse one at once.

# hostile_metafile NAME WHOLE|PART [SECONDS...]: the three roads for NAME.emf, each within 256 MB and 2 s of
# processor time, or the SECONDS given for the road (then a run over them runs once more, and the second
# run counts: on a busy machine one run of a large picture can take twice what another does, while a road
# that is slow takes too long both times).
hostile_metafile() {
    local name=$1 drawn=$2 road
    shift 2
    for road in "" --io --imagekit; do
        local before=$fail
        fail=0
        run_limited $((256 * 1024)) "${1:-2}" ok "picdump${road:+ $road} $name" "$build/tools/picdump" $road \
            "$name.emf" a.pam >run.txt
        if ((fail && $# > 0)); then
            sed 's/^FAIL: /over once: /' run.txt
            fail=0
            run_limited $((256 * 1024)) "$1" ok "picdump${road:+ $road} $name" "$build/tools/picdump" $road \
                "$name.emf" a.pam
        else
            cat run.txt
        fi
        ((before)) && fail=1
        [[ $# -gt 0 ]] && shift
        if grep -q "drawn in part" out.txt; then
            [[ $drawn == part ]] || { echo "FAIL: picdump${road:+ $road} $name was drawn in part"; fail=1; }
        else
            [[ $drawn == whole ]] || { echo "FAIL: picdump${road:+ $road} $name gave no warning"; fail=1; }
        fi
    done
}

# road_limits SIDE: the processor time each road may take on a large picture of SIDE x SIDE: 2 s, or when
# the road alone takes more than 1 s on a busy machine (a picture of one small ellipse at that size: its
# bitmaps, the colour reduction, the rows written), twice what it takes (a busy machine stretches both). A
# sanitized build may take 4 times that: a play there does its work 3 to 7 times slower than in the release
# build, whose figures bench/README.md keeps (a large play may do 2^28 units of work, 0.4-1 s there).
road_limits() {
    local road seconds factor=1
    grep -qE '^LOOMWICK_(SANITIZE|TSAN):BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null && factor=4
    limits=()
    for road in "" --io --imagekit; do
        /usr/bin/time -f '%U %S' -o base.txt "$build/tools/picdump" $road "emf-$1sq-one-ellipse.emf" a.pam \
            >/dev/null 2>&1
        seconds=$(awk -v factor=$factor '{ s = 2 * ($1 + $2); print factor * (s > 2 ? s : 2) }' base.txt)
        echo "picdump${road:+ $road} at $1 x $1 alone: $(awk '{ print $1 + $2 }' base.txt) s"
        limits+=("$seconds")
    done
}

# hostile_metafiles shapes|curves|2800|2800_pages|8000: the files of one part (each is a CTest entry of its
# own; the large pictures of 2800 x 2800 are two, each well inside the part's budget of processor time).
hostile_metafiles() {
    python3 "$(dirname "${BASH_SOURCE[0]}")/hostile_metafiles.py" || { echo "FAIL: the metafiles were not written"; fail=1; return; }
    if [[ $1 == shapes ]]; then
        hostile_metafile emf-1000-huge-pies part
        hostile_metafile emf-3000-huge-chords part
        hostile_metafile emf-polyline-2000-zigzag whole
        hostile_metafile emf-polyline-10000-zigzag part
        hostile_metafile emf-polygon-10000-zigzag part
        hostile_metafile emf-500000-texts-outside part
    elif [[ $1 == 2800 ]]; then
        local name limits
        road_limits 2800
        for name in emf-2800sq-100-gradient-huge-triangles emf-2800sq-gradient-5000-huge-triangles \
            emf-2800sq-3-polygons-100000-zigzag; do
            hostile_metafile $name part "${limits[@]}"
        done
        run refused "ikconvert emf-2800sq-100-gradient-huge-triangles" "$build/tools/ikconvert" \
            emf-2800sq-100-gradient-huge-triangles.emf a.pam
        run refused "ikdecode emf-2800sq-100-gradient-huge-triangles" "$build/tools/ikdecode" \
            emf-2800sq-100-gradient-huge-triangles.emf a.pam
    elif [[ $1 == 2800_pages ]]; then
        # Ordinary pages of a few hundred shapes and lines of text on a gradient are drawn whole.
        local name limits
        road_limits 2800
        for name in emf-2800sq-ordinary-page emf-a4-300dpi-ordinary-page; do
            hostile_metafile $name whole "${limits[@]}"
        done
    elif [[ $1 == 8000 ]]; then
        local limits
        road_limits 8000
        hostile_metafile emf-8000sq-100-gradient-huge-triangles part "${limits[@]}"
    else
        hostile_metafile emf-gradient-huge-triangle whole
        hostile_metafile emf-gradient-5000-huge-triangles part
        hostile_metafile emf-1000-huge-beziers part
        hostile_metafile emf-widened-path-1000-huge-beziers part
        hostile_metafile emf-40000-excluded-rects part
    fi
    rm -f a.pam base.txt run.txt
}
