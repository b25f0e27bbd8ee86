#!/usr/bin/env bash
# The outer zone on the sample surveys. Each survey's terrain is set into a synthetic
# regional raster: a fractal DEM from kestrum-make-dem, moved to the survey, levelled to its
# stations' mean height, with the survey's own terrain averaged into its cells. Then
# kestrum-cli runs the survey with that outer zone twice, summing every regional triangle
# (--tolerance 0) and with the default tolerance, and the script prints per survey the
# largest difference of the outer zones and the time per station of each run.
#   scripts/outer-zone-surveys.sh [BUILD]       BUILD: a build folder with kestrum-cli and
#                                               bench/tools/kestrum-make-dem (default build)
# Settings by the environment: KESTRUM_OZ_RADIUS (outer radius, m, default 20000),
# KESTRUM_OZ_CELL (regional cell, m, default 30), KESTRUM_OZ_FULL=0 (skip the every-triangle
# run, for radii where it would take hours), KESTRUM_OZ_KEEP=DIR (keep the files there).
set -euo pipefail
# The --stats lines are read by their English labels.
export LANGUAGE=en
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cli="$build/src/cli/kestrum-cli"
make_dem="$build/bench/tools/kestrum-make-dem"
for tool in "$cli" "$make_dem"; do
    [[ -x "$tool" ]] || { echo "missing $tool (configure with -DKESTRUM_BENCH=ON)"; exit 1; }
done
for tool in gdal_translate gdalwarp gdallocationinfo; do
    command -v "$tool" >/dev/null || { echo "missing $tool (Debian gdal-bin)"; exit 1; }
done
radius=${KESTRUM_OZ_RADIUS:-20000}
cell=${KESTRUM_OZ_CELL:-30}
full=${KESTRUM_OZ_FULL:-1}
work=${KESTRUM_OZ_KEEP:-$(mktemp -d /tmp/kestrum-oz.XXXXXX)}
mkdir -p "$work"
[[ -n "${KESTRUM_OZ_KEEP:-}" ]] || trap 'rm -rf "$work"' EXIT

surveys=()
for s in "$root"/../shared/data/surveys/*/; do
    [[ -f "$s/stations.txt" && -f "$s/terrain.txt" ]] && surveys+=("$(cd "$s" && pwd)")
done
((${#surveys[@]})) || surveys=("$root/examples/small")

# Column of a CSV with a header line, by name.
column() {  # file name
    awk -F, -v name="$2" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == name) c = i; next }
                          { print $c }' "$1"
}
seconds() { awk '/^correction/ { print $2 }' "$1"; }

printf '%-8s %8s %10s %14s %14s %14s %12s\n' survey stations "radius m" "every tri ms" \
    "hierarchy ms" "max |diff|" "outer mGal"
for s in "${surveys[@]}"; do
    name=$(basename "$s")
    d="$work/$name"
    mkdir -p "$d"
    read -r cx cy zmean n < <(awk '{ x += $2; y += $3; z += $4; n++ }
        END { printf "%.3f %.3f %.3f %d\n", x / n, y / n, z / n, n }' "$s/stations.txt")
    # Cells enough for the radius and a margin, in a square centred on the stations.
    cells=$(awk -v r="$radius" -v c="$cell" 'BEGIN { printf "%d", int((2 * r + 4000) / c) + 1 }')
    "$make_dem" "$cells" "$cells" "$cell" "$d/fractal.tif" 11 >/dev/null
    half=$(awk -v n="$cells" -v c="$cell" 'BEGIN { printf "%.3f", n * c / 2 }')
    mid=$(gdallocationinfo -valonly -geoloc "$d/fractal.tif" \
        "$(awk -v h="$half" 'BEGIN { print 400000 + h }')" \
        "$(awk -v h="$half" 'BEGIN { print 6000000 - h }')")
    shift=$(awk -v a="$zmean" -v b="$mid" 'BEGIN { printf "%.3f", a - b }')
    ulx=$(awk -v x="$cx" -v h="$half" 'BEGIN { printf "%.3f", x - h }')
    uly=$(awk -v y="$cy" -v h="$half" 'BEGIN { printf "%.3f", y + h }')
    lrx=$(awk -v x="$cx" -v h="$half" 'BEGIN { printf "%.3f", x + h }')
    lry=$(awk -v y="$cy" -v h="$half" 'BEGIN { printf "%.3f", y - h }')
    # Moved and levelled: a linear scale of slope 1 is a shift.
    gdal_translate -q -ot Float32 -a_ullr "$ulx" "$uly" "$lrx" "$lry" \
        -scale 0 1000 "$shift" "$(awk -v s="$shift" 'BEGIN { print s + 1000 }')" \
        "$d/fractal.tif" "$d/moved.tif"
    # The survey's grid of points as a raster, averaged into the regional cells over it.
    gdal_translate -q -of GTiff "$s/terrain.txt" "$d/survey.tif"
    gdalwarp -q -overwrite -r average -tr "$cell" "$cell" -te "$ulx" "$lry" "$lrx" "$uly" \
        -co TILED=YES -co COMPRESS=DEFLATE "$d/moved.tif" "$d/survey.tif" "$d/region.tif"
    run() {  # tag extra-options...
        local tag=$1
        shift
        "$cli" --stations "$s/stations.txt" --terrain "$s/terrain.txt" --out "$d/$tag.txt" \
            --overwrite --regional-dem "$d/region.tif" --outer-radius "$radius" --density 2.67 \
            --csv "$d/$tag.csv" --threads 1 --stats "$@" 2>"$d/$tag.err"
    }
    run hierarchy
    fast_ms=$(awk -v t="$(seconds "$d/hierarchy.err")" -v n="$n" 'BEGIN { printf "%.1f", 1000 * t / n }')
    outer=$(column "$d/hierarchy.csv" outer_mgal | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 }
        END { printf "%.3f..%.3f", lo, hi }')
    full_ms="-" diff="-"
    if [[ "$full" != 0 ]]; then
        run every --tolerance 0
        full_ms=$(awk -v t="$(seconds "$d/every.err")" -v n="$n" 'BEGIN { printf "%.1f", 1000 * t / n }')
        diff=$(paste -d' ' <(column "$d/every.csv" outer_mgal) <(column "$d/hierarchy.csv" outer_mgal) |
            awk '{ d = $1 - $2; if (d < 0) d = -d; if (d > m) m = d } END { printf "%.2e", m }')
    fi
    printf '%-8s %8d %10s %14s %14s %14s %12s\n' "$name" "$n" "$radius" "$full_ms" "$fast_ms" \
        "$diff" "$outer"
done
echo "(tolerance 0.001 mGal; times include reading the regional raster's tiles near the stations)"
