# Metafiles whose work escaped the fill budget: records that test, gather or flatten far more than they write
# (pies and chords of huge boxes, zig-zags with a one-pixel pen, curves at +-2^30 and their widened path,
# tens of thousands of clip exclusions) or that do all their work inside one record (5000 gradient triangles).
# Sourced by hostile_images.sh for its parts "metafile_shapes" and "metafile_curves", whose run (256 MB, 2 s of processor time), $build and
# $fail it uses; lib/hostile_metafiles.py writes the files. Each goes through the three roads: the pictures
# (picdump), the I/O component's import (picdump --io) and the editor's Insert (picdump --imagekit). Each is
# drawn within the budget, in whole or, where the budget ends the play, in part with the warning.

# hostile_metafile NAME WHOLE|PART: the three roads for NAME.emf.
hostile_metafile() {
    local name=$1 drawn=$2 road
    for road in "" --io --imagekit; do
        run ok "picdump${road:+ $road} $name" "$build/tools/picdump" $road "$name.emf" a.pam
        if grep -q "drawn in part" out.txt; then
            [[ $drawn == part ]] || { echo "FAIL: picdump${road:+ $road} $name was drawn in part"; fail=1; }
        else
            [[ $drawn == whole ]] || { echo "FAIL: picdump${road:+ $road} $name gave no warning"; fail=1; }
        fi
    done
}

# hostile_metafiles shapes|curves: the files of one half (each half is a CTest entry of its own).
hostile_metafiles() {
    python3 "$(dirname "${BASH_SOURCE[0]}")/hostile_metafiles.py" || { echo "FAIL: the metafiles were not written"; fail=1; return; }
    if [[ $1 == shapes ]]; then
        hostile_metafile emf-1000-huge-pies part
        hostile_metafile emf-3000-huge-chords part
        hostile_metafile emf-polyline-2000-zigzag whole
        hostile_metafile emf-polyline-10000-zigzag part
        hostile_metafile emf-polygon-10000-zigzag part
    else
        hostile_metafile emf-gradient-huge-triangle whole
        hostile_metafile emf-gradient-5000-huge-triangles part
        hostile_metafile emf-1000-huge-beziers part
        hostile_metafile emf-widened-path-1000-huge-beziers part
        hostile_metafile emf-40000-excluded-rects part
    fi
    rm -f a.pam
}
