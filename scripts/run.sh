#!/usr/bin/env bash
# Builds Kestrum and starts the window in a working folder that holds a sample survey
# under the window's default file names, so that "Licz" gives a result at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/deps.sh"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUM_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target kestrum

work="$root/run"
mkdir -p "$work"
survey="$root/examples/small"
[[ -d "$survey" ]] || survey="$root/../shared/data/surveys/small"
if [[ -d "$survey" ]]; then
    [[ -f "$work/Wysokosci.txt" ]] || cp "$survey/terrain.txt" "$work/Wysokosci.txt"
    [[ -f "$work/Pomiary" ]] || cp "$survey/stations.txt" "$work/Pomiary"
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display: starting Kestrum under a virtual X server (xvfb-run)." >&2
    cd "$work" && exec xvfb-run -a "$root/build/src/gui/kestrum" "$@"
fi
cd "$work" && exec "$root/build/src/gui/kestrum" "$@"
