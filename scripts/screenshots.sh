#!/usr/bin/env bash
# Pictures of the main window after a run on the small sample survey, of the triangle
# preview that run shows and of the map of its corrections, written as main-window.png,
# preview.png and map.png into the folder given (default docs/screenshots). Runs under a
# virtual X server when xvfb-run is there, else on Qt's offscreen platform.
#   scripts/screenshots.sh [OUTPUT_FOLDER] [SURVEY_FOLDER]
# KESTRUM_SHOTS_BUILD names the build folder (default build-screenshots). The window speaks
# the environment's language: LANGUAGE=en scripts/screenshots.sh docs/screenshots/en.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs/screenshots}
survey=${2:-}
if [[ -z "$survey" ]]; then
    survey="$root/examples/small"
    [[ -d "$survey" ]] || survey="$root/../shared/data/surveys/small"
fi
build=${KESTRUM_SHOTS_BUILD:-$root/build-screenshots}

cmake -S "$root/scripts/screenshots" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target kestrum-screenshots

mkdir -p "$out"
out=$(cd "$out" && pwd)
survey=$(cd "$survey" && pwd)
if command -v xvfb-run >/dev/null && [[ "${QT_QPA_PLATFORM:-}" != offscreen ]]; then
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$build/kestrum-screenshots" "$out" "$survey"
else
    QT_QPA_PLATFORM=offscreen "$build/kestrum-screenshots" "$out" "$survey"
fi
