#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the installed kestrum-cli on the installed
# sample survey in a clean folder, with an environment that points nowhere near the build.
#   install_cli.sh CMAKE BUILD_FOLDER gui|cli
set -euo pipefail
cmake=$1
build=$(cd "$2" && pwd)
kind=$3

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-install-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" ||
    { cat "$tmp/install.log" >&2; fail "cmake --install"; }

expected=(bin/kestrum-cli share/man/man1/kestrum-cli.1.gz
          share/doc/kestrum/examples/small/stations.txt
          share/doc/kestrum/examples/small/terrain_grid.off
          share/doc/kestrum/examples/small/terrain.txt
          share/qgis/python/plugins/kestrum/metadata.txt
          share/qgis/python/plugins/kestrum/__init__.py
          share/qgis/python/plugins/kestrum/algorithm.py
          share/qgis/python/plugins/kestrum/icon.svg)
if [[ $kind == gui ]]; then
    expected+=(bin/kestrum share/man/man1/kestrum.1.gz share/applications/kestrum.desktop)
    for size in 16 24 32 48 64 128 256; do
        expected+=("share/icons/hicolor/${size}x${size}/apps/kestrum.png")
    done
fi
for f in "${expected[@]}"; do
    [[ -s "$prefix/$f" ]] || fail "$f is not installed"
done

# Nothing may lead the installed programs back into the build tree.
for exe in "$prefix"/bin/*; do
    if readelf -d "$exe" | grep -E 'R(UN)?PATH' | grep -q "$build"; then
        fail "$exe has a run path into the build folder"
    fi
done

if [[ $kind == gui ]]; then
    # Each icon is the size its folder names.
    for size in 16 48 256; do
        file "$prefix/share/icons/hicolor/${size}x${size}/apps/kestrum.png" |
            grep -q "PNG image data, $size x $size" || fail "the ${size}px icon"
    done
    grep -qx 'Exec=kestrum' "$prefix/share/applications/kestrum.desktop" || fail "desktop entry"
    grep -qx 'Icon=kestrum' "$prefix/share/applications/kestrum.desktop" || fail "desktop entry"
fi

# The manual page renders without complaints.
if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \
        "$prefix/share/man/man1/kestrum-cli.1.gz" 2>&1 >/dev/null || true)
    [[ -z "$warnings" ]] || fail "man page warnings: $warnings"
fi

# A clean folder with the installed sample survey (the ready mesh, so that only the
# installation is on trial here); no build paths in the environment.
work=$tmp/work
mkdir "$work"
cp "$prefix/share/doc/kestrum/examples/small/"{stations.txt,terrain_grid.off} "$work/"
cd "$work"
clean_env=(env -i "PATH=/usr/bin:/bin" "HOME=$tmp" "TMPDIR=$tmp")
"${clean_env[@]}" "$prefix/bin/kestrum-cli" --stations stations.txt --mesh terrain_grid.off \
    --out wynik.txt >"$tmp/run.log" 2>&1 || { cat "$tmp/run.log" >&2; fail "kestrum-cli run"; }
lines=$(wc -l <wynik.txt)
[[ $lines -eq 20 ]] || fail "the result file has $lines lines, not 20"
grep -q $'^     120\t' wynik.txt || fail "the last station is missing"

# The map, where this kestrum-cli has it.
if LANGUAGE=en "$prefix/bin/kestrum-cli" --help | grep -q -- '--map FILE'; then
    "${clean_env[@]}" "$prefix/bin/kestrum-cli" --stations stations.txt --mesh terrain_grid.off \
        --out wynik.txt --overwrite --map mapa.png --map-size 400x300 >"$tmp/map.log" 2>&1 ||
        { cat "$tmp/map.log" >&2; fail "kestrum-cli --map"; }
    file mapa.png | grep -q 'PNG image data, 400 x 300' || fail "the map is not a 400 x 300 PNG"
fi
echo "installed into $prefix and ran the sample survey: $lines stations"
