#!/usr/bin/env bash
# A picture of the QGIS plugin's terrain correction dialog (QGIS in Polish, the small sample
# survey's stations and terrain loaded), taken under a virtual X server.
#   scripts/qgis-screenshot.sh [BUILD_FOLDER] [OUTPUT_PNG]
# The build folder must hold the staged plugin (target kestrum-qgis-plugin) and kestrum-cli.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$root/docs/screenshots/qgis-terrain-correction.png}
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-qgis-shot-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home QGIS_PLUGINPATH=$build/qgis XDG_RUNTIME_DIR=$tmp/home
profile=$HOME/.local/share/QGIS/QGIS3/profiles/default/QGIS
mkdir -p "$profile"
chmod 700 "$HOME"
cat >"$profile/QGIS3.ini" <<INI
[PythonPlugins]
kestrum=true

[Processing]
Configuration\\KESTRUM_CLI=$build/src/cli/kestrum-cli

[locale]
overrideFlag=true
userLocale=pl_PL

[qgis]
showTips=false
checkVersion=false
INI

cd "$tmp"
{
    echo "name,x,y,z,st,g"
    awk '{ printf "S%s,%s,%s,%s,%s,%d\n", $1, $2, $3, $4, $5, 980000 + $1 }' "$root/examples/small/stations.txt"
} >stations.csv
ogr2ogr -f GPKG stacje.gpkg stations.csv -nln stacje -a_srs EPSG:2193 \
    -oo X_POSSIBLE_NAMES=x -oo Y_POSSIBLE_NAMES=y -oo AUTODETECT_TYPE=YES -oo KEEP_GEOM_COLUMNS=YES
cp "$root/examples/small/terrain.txt" teren.xyz
gdal_translate -q -a_srs EPSG:2193 teren.xyz teren.tif

cat >shot.py <<PY
import processing
from qgis.PyQt.QtCore import QTimer
from qgis.PyQt.QtWidgets import QApplication
from qgis.utils import iface

stations = iface.addVectorLayer("$tmp/stacje.gpkg|layername=stacje", "stacje", "ogr")
terrain = iface.addRasterLayer("$tmp/teren.tif", "teren")
dialogs = []


def show():
    try:
        dialog = processing.createAlgorithmDialog(
            "kestrum:terraincorrection",
            {"STATIONS": stations, "TERRAIN": terrain, "NAME_FIELD": "name", "GRAVITY_FIELD": "g",
             "DENSITY": 2.67, "RADIUS": 60},
        )
        dialog.resize(1000, 1050)
        dialog.show()
        dialogs.append(dialog)
        QTimer.singleShot(3000, grab)
    except Exception as e:
        print("screenshot:", e)
        QApplication.instance().exit(1)


def grab():
    dialogs[0].grab().save("$out")
    QApplication.instance().exit(0)


# After the plugins have loaded.
QTimer.singleShot(3000, show)
PY
QT_QPA_PLATFORM=xcb timeout 120 xvfb-run -a -s "-screen 0 1280x1200x24" \
    qgis.bin --nologo --code "$tmp/shot.py" >"$tmp/qgis.log" 2>&1 || true
[[ -s $out ]] || { cat "$tmp/qgis.log" >&2; echo "no screenshot taken" >&2; exit 1; }
echo "$out"
