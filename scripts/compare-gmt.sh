#!/usr/bin/env bash
# Compares kestrum-cli's outer zone with GMT's grdgravmag3d on the same grid, both set up to
# compute the same body: the rock between a triangulated grid and the stations' plane, seen
# from the measuring points. Exits 77 (skipped) when gmt is not installed.
#   scripts/compare-gmt.sh KESTRUM_CLI
#
# Set up alike:
# - The grid is read by both as the same 32-bit floats; both cut every cell along its
#   north-west to south-east diagonal and take each triangle's exact polyhedral attraction.
# - The stations stand on a plain at exactly their own height, 200 m, that reaches well
#   beyond the reading radius: the inner zone and the seam add exactly 0, so kestrum-cli's
#   result is its outer zone alone, over the whole grid, as GMT's is.
# - GMT's gravitational constant is not Kestrum's (6.6743e-11 against 6.674e-11 in GMT 6.4):
#   it is measured on a flat-topped box, whose attraction has a closed form, and taken out.
# - Two things GMT need not care about are kept out of the way of Kestrum's prism formulas:
#   heights are whole centimetres (no triangle tilted by float rounding alone, under 1e-6,
#   where the kernel's frame rotation once lost its digits), and no station lies on a line of
#   triangle edges (x, y or x + y a multiple of the 100 m spacing), where an edge pointing
#   at the station loses some.
# Then the every-triangle sum (--tolerance 0) must equal GMT's to rounding: both are exact
# for the same polyhedron, and double rounding over the ~250 mGal that the prism columns
# under the relief add up to is a few 1e-9 mGal; 2e-8 mGal is allowed. The default run must
# be within the program's own tolerance, 0.001 mGal, of GMT's.
set -euo pipefail
cli=${1:?usage: compare-gmt.sh KESTRUM_CLI}
if ! command -v gmt >/dev/null 2>&1; then
    echo "gmt is not installed: the comparison with grdgravmag3d is skipped"
    exit 77
fi
work=$(mktemp -d /tmp/kestrum-gmt.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

density=2.67  # g/cm3
ground=200 st=1
kgm3=$(awk -v d=$density 'BEGIN { print d * 1000 }')

# GMT's constant against Kestrum's: a box 1000 x 1500 m from 200 to 300 m, seen from 20 m
# above its top, and the closed form of a rectangular prism with G = 6.674e-11.
gmt xyz2grd -R0/1000/0/1500 -I100 -Gbox.tif=gd:GTiff <(
    awk 'BEGIN { for (j = 0; j <= 15; ++j) for (i = 0; i <= 10; ++i) print 100 * i, 100 * j, 300 }')
echo "370 640" >box-point.txt
box_gmt=$(gmt grdgravmag3d box.tif -C"$kgm3" -Z$ground -Fbox-point.txt -L320 2>/dev/null |
    awk '{ printf "%.15g", $3 }')
gmt_g_ratio=$(awk -v g="$box_gmt" -v rho=$density 'BEGIN {
    # |sum over the eight corners of -+ [x ln(y + r) + y ln(x + r) - z atan(x y / (z r))]|
    split("-370 630", xs, " "); split("-640 860", ys, " "); split("20 120", zs, " ")
    s = 0
    for (i = 1; i <= 2; ++i) for (j = 1; j <= 2; ++j) for (k = 1; k <= 2; ++k) {
        x = xs[i]; y = ys[j]; z = zs[k]; r = sqrt(x * x + y * y + z * z)
        sign = ((i + j + k) % 2 == 1) ? -1 : 1
        s += sign * (x * log(y + r) + y * log(x + r) - z * atan2(x * y, z * r))
    }
    if (s < 0) s = -s
    if (g < 0) g = -g
    printf "%.15g", g / (0.006674 * rho * s) }')
echo "GMT's gravitational constant over Kestrum's: $gmt_g_ratio"
awk -v q="$gmt_g_ratio" 'BEGIN { exit (q > 0.9999 && q < 1.0001) ? 0 : 1 }' || {
    echo "the box is not GMT's box within 1e-4: not the same constant, or not the same body"
    exit 1
}

# The terrain: the plain with a 300 m hill and a 150 m deep basin, each a cos^2 bump that
# ends at its rim, nodes every 100 m on a 20 km square.
awk 'BEGIN { pi = atan2(0, -1)
    for (j = 0; j <= 200; ++j) for (i = 0; i <= 200; ++i) {
        x = 100 * i; y = 100 * j; z = 200
        r = sqrt((x - 7000)^2 + (y - 9000)^2); if (r < 5000) z += 300 * cos(pi * r / 10000)^2
        r = sqrt((x - 15000)^2 + (y - 4000)^2); if (r < 3000) z -= 150 * cos(pi * r / 6000)^2
        printf "%d %d %.2f\n", x, y, z } }' >terrain.xyz
gmt xyz2grd terrain.xyz -R0/20000/0/20000 -I100 -Gterrain.tif=gd:GTiff

# Three stations on the plain, 1.7 km, 0.6 km and 4 km from the nearest relief.
printf '1 13020 12030 %s %s\n2 12470 7940 %s %s\n3 3130 17260 %s %s\n' \
    $ground $st $ground $st $ground $st >stations.txt
awk '{ print $2, $3 }' stations.txt >points.txt

# GMT: gz in mGal, positive down, of the body between the grid and the plane (-Z), at the
# measuring points (-L). The terrain correction is its attraction taken away: minus gz.
gmt grdgravmag3d terrain.tif -C"$kgm3" -Z$ground -Fpoints.txt -L$((ground + st)) 2>/dev/null |
    awk -v q="$gmt_g_ratio" '{ printf "%.15g\n", -$3 / q }' >gmt.txt

# Kestrum: the same grid as the terrain and as the regional raster, reaching past every
# cell of the grid, without curvature; every triangle, then the default tolerance.
run() {
    "$cli" --stations stations.txt --terrain terrain.tif --no-merge --radius 300 \
        --regional-dem terrain.tif --outer-radius 30000 --no-curvature --density $density \
        --out "$1.txt" --csv "$1.csv" "${@:2}" 2>"$1.err" || {
        cat "$1.err"
        exit 1
    }
    # inner_mgal and total_mgal by their names in the header
    awk -F, 'NR == 1 { for (k = 1; k <= NF; ++k) col[$k] = k; next }
             { printf "%s %.17g\n", $(col["inner_mgal"]), $(col["total_mgal"]) }' "$1.csv" >"$1.values"
}
run every --tolerance 0
run default

paste gmt.txt every.values default.values | awk '
    BEGIN { status = 0 }
    {
        n = NR; gmt = $1; every = $3; dflt = $5
        printf "station %d: grdgravmag3d %.12f mGal, Kestrum every triangle %.12f (%+.2e), default %.12f (%+.2e)\n",
            n, gmt, every, every - gmt, dflt, dflt - gmt
        if ($2 != 0 || $4 != 0) { print "  the inner zone is not 0: the two sides are not set up alike"; status = 1 }
        if (gmt < 0.001) { print "  too little relief to compare"; status = 1 }
        d = every - gmt; if (d < 0) d = -d
        if (d > 2e-8) { print "  every triangle: more than 2e-8 mGal from grdgravmag3d"; status = 1 }
        d = dflt - gmt; if (d < 0) d = -d
        if (d > 0.001 + 2e-8) { print "  default: more than the tolerance, 0.001 mGal, from grdgravmag3d"; status = 1 }
    }
    END { if (n != 3) { print "expected 3 stations from each side"; status = 1 }; exit status }'
