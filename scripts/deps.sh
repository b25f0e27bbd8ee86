#!/usr/bin/env bash
# Installs the Debian packages Kestrum needs to build, test and run, when any is missing,
# and generates a comma-decimal locale for the locale tests. Quick when all is there.
# gmt serves the tests only: its grdgravmag3d is the outer zone's outside yardstick; so does
# libgeographiclib-dev, whose normal gravity checks ours, and strace, which counts the
# pyramid files kestrum-mpi's ranks write.
set -euo pipefail

packages=(g++ cmake ninja-build libgtest-dev libbenchmark-dev qt6-base-dev libtbb-dev
          qt6-translations-l10n xvfb xauth fonts-dejavu-core fonts-dejavu-extra locales
          clang libclang-rt-14-dev libgdal-dev gdal-bin libopenmpi-dev openmpi-bin
          gmt qgis python3-qgis qttools5-dev-tools libgeographiclib-dev
          qt6-l10n-tools qt6-tools-dev strace)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

as_root() {
    if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# pl_PL uses a decimal comma: the tests check that files are still read with ".".
if ! locale -a 2>/dev/null | grep -qi '^pl_PL\.utf-\?8$'; then
    if [[ -f /etc/locale.gen ]]; then
        as_root sed -i 's/^# *\(pl_PL.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        grep -q '^pl_PL.UTF-8 UTF-8' /etc/locale.gen || echo 'pl_PL.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
        as_root locale-gen >/dev/null
    fi
fi
