#!/usr/bin/env bash
# The QGIS plugin in a real QGIS: qgis_process enables it, lists the algorithm in English and
# Polish, runs it on a GeoPackage of the sample stations and compares every column with
# kestrum-cli's own --csv for the same inputs; refusals and kestrum-cli's errors reach the
# log; the plugin finds kestrum-cli beside its install prefix; a run cancelled from qgis.core
# stops kestrum-cli and leaves nothing behind. Skipped (77) without QGIS.
#   qgis_plugin.sh PLUGIN_FOLDER KESTRUM_CLI EXAMPLES_FOLDER
set -uo pipefail
plugins=$(cd "$1" && pwd)
cli=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
examples=$(cd "$3" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3

command -v qgis_process.bin >/dev/null || { echo "SKIP: no qgis_process.bin"; exit 77; }
"$python" -c 'import qgis.core' 2>/dev/null || { echo "SKIP: no python3-qgis"; exit 77; }
for tool in ogr2ogr gdal_translate; do
    command -v $tool >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-qgis-test-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/tmp" "$tmp/home"
# The plugin's temporary folders go here, so the test can see that none is left.
export TMPDIR=$tmp/tmp HOME=$tmp/home QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
export QGIS_PLUGINPATH=$plugins XDG_RUNTIME_DIR=$tmp/home
profile=$HOME/.local/share/QGIS/QGIS3/profiles/default/QGIS
mkdir -p "$profile"
# The provider's setting names the program; PATH does not have it.
printf '[Processing]\nConfiguration\\KESTRUM_CLI=%s\n' "$cli" >"$profile/QGIS3.ini"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cd "$tmp" || exit 1
# The sample stations with a name and an observed gravity, as a GeoPackage in NZTM; the small
# survey's gridded terrain as a GeoTIFF in the same system, one without a system and one that
# claims another.
{
    echo "name,x,y,z,st,g"
    awk '{ printf "S%s,%s,%s,%s,%s,%d\n", $1, $2, $3, $4, $5, 980000 + $1 }' "$examples/stations.txt"
} >stations.csv
ogr2ogr -f GPKG stations.gpkg stations.csv -nln stations -a_srs EPSG:2193 \
    -oo X_POSSIBLE_NAMES=x -oo Y_POSSIBLE_NAMES=y -oo AUTODETECT_TYPE=YES -oo KEEP_GEOM_COLUMNS=YES ||
    { echo "ogr2ogr failed" >&2; exit 1; }
cp "$examples/terrain.txt" grid.xyz
gdal_translate -q -a_srs EPSG:2193 grid.xyz dem.tif &&
    gdal_translate -q grid.xyz dem_nocrs.tif &&
    gdal_translate -q -a_srs EPSG:3857 grid.xyz dem_3857.tif &&
    gdal_translate -q -a_srs EPSG:2193 -tr 1 1 -r bilinear grid.xyz dem_fine.tif ||
    { echo "gdal_translate failed" >&2; exit 1; }

qp() { qgis_process.bin "$@" 2>&1; }

qp plugins enable kestrum >enable.log || { cat enable.log; fail "plugins enable kestrum"; }
qp list >list_en.log
grep -qP '^\s*kestrum:terraincorrection\tTerrain correction$' list_en.log ||
    fail "list does not show the algorithm in English: $(grep -i kestrum list_en.log)"
# QGIS's own language setting, not the system's, chooses the plugin's language.
cp "$profile/QGIS3.ini" english.ini
printf '[locale]\noverrideFlag=true\nuserLocale=pl_PL\n' >>"$profile/QGIS3.ini"
qp help kestrum:terraincorrection >help_pl.log
grep -qx 'Poprawka terenowa (kestrum:terraincorrection)' help_pl.log ||
    fail "the algorithm's name is not in Polish: $(head -n 3 help_pl.log)"
grep -q 'Strefa zewnętrzna' help_pl.log || fail "the help is not in Polish"
cp english.ini "$profile/QGIS3.ini"

# compare.py OUTPUT.gpkg REFERENCE.csv: every column of kestrum-cli's table equals the output's
# (its number for number), after the station's own attributes, which are kept.
cat >compare.py <<'EOF'
import csv, sqlite3, sys
out, ref = sys.argv[1:3]
db = sqlite3.connect(out)
table, srs = db.execute("SELECT table_name, srs_id FROM gpkg_geometry_columns").fetchone()
assert srs == 2193, "output in srs %s, not the stations' 2193" % srs
cursor = db.execute('SELECT * FROM "%s" ORDER BY fid' % table)
columns = [d[0] for d in cursor.description]
rows = cursor.fetchall()
with open(ref, newline="") as f:
    reader = csv.reader(f)
    header = next(reader)
    expected = list(reader)
own = ["name", "x", "y", "z", "st", "g"]
first = columns.index("g") + 1
assert columns[columns.index("name"):first] == own, columns
table_columns = columns[first:]
assert [c[:-2] if c.endswith("_2") else c for c in table_columns] == header, (table_columns, header)
assert len(rows) == len(expected), (len(rows), len(expected))
with open(sys.argv[3]) as f:
    stations = [line.split() for line in f if line.strip()]
for row, want, station in zip(rows, expected, stations):
    got = dict(zip(columns, row))
    assert got["name"] == "S" + station[0], (got["name"], station[0])
    assert got["g"] == 980000 + int(station[0]), got["g"]
    for name, column, text in zip(header, table_columns, want):
        if name == "station":
            continue  # the plugin's own order number
        value = got[column]
        if text == "":
            assert value is None, (station[0], name, value)
        else:
            assert value == float(text), (station[0], name, value, text)
print("%d stations, %d columns equal" % (len(rows), len(header)))
EOF

# One row a case: the algorithm's parameters | kestrum-cli's options for the same run.
cases=(
    "TERRAIN=dem.tif DENSITY=2.67 RADIUS=60 FLAT_RADIUS=5|--terrain dem.tif --density 2.67 --radius 60 --flat-radius 5"
    "TERRAIN=dem_nocrs.tif MERGE=false|--terrain dem_nocrs.tif --no-merge"
    "TERRAIN_FILE=$examples/terrain_grid.off REGIONAL_DEM=dem.tif OUTER_RADIUS=1500 TOLERANCE=0.01 CURVATURE=2|--mesh $examples/terrain_grid.off --regional-dem dem.tif --outer-radius 1500 --tolerance 0.01 --no-curvature"
    "TERRAIN_FILE=$examples/terrain.txt REGIONAL_DEM=dem_nocrs.tif OUTER_RADIUS=1000 CURVATURE=1|--terrain $examples/terrain.txt --regional-dem dem_nocrs.tif --outer-radius 1000 --curvature"
)
n=0
for case in "${cases[@]}"; do
    n=$((n + 1))
    read -ra params <<<"${case%%|*}"
    read -ra options <<<"${case#*|}"
    "$cli" --stations "$examples/stations.txt" "${options[@]}" --out "ref$n.txt" --csv "ref$n.csv" \
        >/dev/null 2>&1 || { fail "case $n: kestrum-cli itself failed"; continue; }
    args=()
    for p in "${params[@]}"; do args+=("--$p"); done
    qp run kestrum:terraincorrection --STATIONS=stations.gpkg --Z_FIELD=z --ST_FIELD=st \
        --NAME_FIELD=name --GRAVITY_FIELD=g "${args[@]}" --OUTPUT="out$n.gpkg" >"run$n.log" ||
        { cat "run$n.log"; fail "case $n: the algorithm failed"; continue; }
    "$python" compare.py "out$n.gpkg" "ref$n.csv" "$examples/stations.txt" ||
        fail "case $n (${case%%|*}): the output differs from kestrum-cli's table"
done

# Refused: a layer in another coordinate system, with the message in the log. The other
# failures run in plugin_cases.py below.
code=0
qp run kestrum:terraincorrection --STATIONS=stations.gpkg --Z_FIELD=z --ST_FIELD=st \
    --TERRAIN=dem_3857.tif --OUTPUT=other_crs.gpkg >other_crs.log || code=$?
[[ $code -ne 0 ]] || fail "a terrain raster in another coordinate system was taken"
grep -q 'The terrain raster is in EPSG:3857 but the stations are in EPSG:2193' other_crs.log ||
    { cat other_crs.log; fail "the log does not say why the raster was refused"; }
[[ ! -e other_crs.gpkg ]] || fail "a refused run wrote an output layer"

# Installed: without the setting and with no kestrum-cli on PATH, the plugin finds
# <prefix>/bin/kestrum-cli beside <prefix>/share/qgis/python/plugins/kestrum.
prefix=$tmp/prefix
mkdir -p "$prefix/bin" "$prefix/share/qgis/python/plugins"
cp -r "$plugins/kestrum" "$prefix/share/qgis/python/plugins/"
ln -s "$cli" "$prefix/bin/kestrum-cli"
sed -i '/^Configuration/d' "$profile/QGIS3.ini"
QGIS_PLUGINPATH=$prefix/share/qgis/python/plugins qp run kestrum:terraincorrection \
    --STATIONS=stations.gpkg --Z_FIELD=z --ST_FIELD=st --TERRAIN=dem.tif --DENSITY=2.67 --RADIUS=60 \
    --FLAT_RADIUS=5 --NAME_FIELD=name --OUTPUT=installed.gpkg >installed.log ||
    { cat installed.log; fail "the installed plugin did not find kestrum-cli beside it"; }
"$python" compare.py installed.gpkg ref1.csv "$examples/stations.txt" >/dev/null ||
    fail "the installed plugin's output differs"

# Failures, cancel and the catalogue's coverage, from qgis.core with a feedback of the test's own.
echo "not a terrain" >bad_terrain.txt
KESTRUM_CLI=$cli "$python" "$here/plugin_cases.py" "$plugins" "$tmp" "$examples" >cases.log 2>&1 ||
    { cat cases.log; fail "plugin_cases.py"; }

left=$(find "$TMPDIR" -maxdepth 1 -name 'kestrum-*' | head)
[[ -z $left ]] || fail "temporary folders left behind: $left"

if ((failures)); then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "QGIS plugin: OK"
