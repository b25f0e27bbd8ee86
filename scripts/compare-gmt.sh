#!/usr/bin/env bash
# Compares Kestrum's outer zone (curvature off, every triangle) with GMT's grdgravmag3d on
# the same grid: a smooth hill on a 20 km square, 100 m nodes, one station. GMT is only a
# yardstick here. Exits 77 (skipped) when gmt is not installed.
#   scripts/compare-gmt.sh TEST_OUTER_BINARY
set -euo pipefail
outer=${1:?usage: compare-gmt.sh TEST_OUTER_BINARY}
if ! command -v gmt >/dev/null 2>&1; then
    echo "gmt is not installed: the comparison with grdgravmag3d is skipped"
    exit 77
fi
work=$(mktemp -d /tmp/kestrum-gmt.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The terrain: 200 m plain with a 300 m hill, gridline-registered nodes every 100 m. GDAL
# reads the netCDF grid with the nodes as cell centres, as Kestrum's grid rule wants.
gmt grdmath -R0/20000/0/20000 -I100 X 7000 SUB 2 POW Y 9000 SUB 2 POW ADD 8000000 DIV NEG EXP \
    300 MUL 200 ADD = terrain.nc

density=2.67  # g/cm3
x=10020 y=10030 ground=200 st=1
# GMT: the body between the grid and the station's plane (-Z), seen from the measuring
# point (-L), density in kg/m3; gz in mGal, positive down. The terrain correction is the
# attraction of the rock between the terrain and the plane taken upward: minus gz.
echo "$x $y" >point.txt
gz=$(gmt grdgravmag3d terrain.nc -C"$(awk -v d=$density 'BEGIN { print d * 1000 }')" \
    -Z$ground -Fpoint.txt -L$((ground + st)) 2>/dev/null | awk '{ print $3 }')
gmt_mgal=$(awk -v g="$gz" 'BEGIN { printf "%.9f", -g }')

kestrum_mgal=$(KESTRUM_GMT_GRID="$work/terrain.nc" KESTRUM_GMT_X=$x KESTRUM_GMT_Y=$y \
    KESTRUM_GMT_Z=$ground KESTRUM_GMT_ST=$st KESTRUM_GMT_DENSITY=$density \
    "$outer" --gtest_filter='OuterZoneGmtChild.*' --gtest_also_run_disabled_tests |
    awk '/^kestrum_mgal/ { printf "%.9f", $2 }')

echo "grdgravmag3d: $gmt_mgal mGal"
echo "Kestrum:      $kestrum_mgal mGal"
awk -v a="$kestrum_mgal" -v b="$gmt_mgal" 'BEGIN {
    if (a == "" || b == "" || b == 0) { print "no result to compare"; exit 1 }
    d = (a - b) / b; if (d < 0) d = -d
    printf "relative difference: %.3g%% (allowed 0.1%%)\n", 100 * d
    exit d <= 0.001 ? 0 : 1 }'
