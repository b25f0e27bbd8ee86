#!/usr/bin/env bash
# GDAL's own ogrinfo opens the GeoPackage of the station table writer and reports its layer.
# The file is written by StationTableChild.WriteSample of the engine's test program.
#   ogrinfo_station_table.sh TEST_ENGINE_PROGRAM
set -euo pipefail
program=$1
rows=1234

if ! command -v ogrinfo >/dev/null 2>&1; then
    echo "SKIP: ogrinfo is not installed (Debian package gdal-bin); nothing checked"
    exit 77
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-ogrinfo-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
file=$tmp/stations.gpkg

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

KESTRUM_SAMPLE_GPKG=$file KESTRUM_SAMPLE_ROWS=$rows \
    "$program" --gtest_filter=StationTableChild.WriteSample >"$tmp/write.log" 2>&1 ||
    { cat "$tmp/write.log" >&2; fail "the test program could not write the sample"; }
[[ -s $file ]] || { cat "$tmp/write.log" >&2; fail "no sample file was written"; }

info=$(ogrinfo -so "$file" stacje 2>&1) || { echo "$info" >&2; fail "ogrinfo cannot open $file"; }
echo "$info"
expect() {
    grep -qE "$1" <<<"$info" || fail "ogrinfo does not report: $1"
}
expect "^Layer name: stacje$"
expect "^Geometry: Point$"
expect "^Feature Count: $rows$"
expect '^station: Integer'
expect '^triangles: Integer'
expect '^dz_m: Real'
expect 'ID\["EPSG",2180\]'
echo "ogrinfo reads $rows stations"
