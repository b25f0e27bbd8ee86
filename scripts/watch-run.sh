#!/usr/bin/env bash
# Runs a survey through the main window and reports how it behaved: the longest time the
# window waited for attention during the run and the gauge's readings over time. Pictures of
# the window during the run go to run-NN.png in the output folder. The survey folder holds
# terrain.txt and stations.txt (kestrum-make-survey writes such a pair).
#   scripts/watch-run.sh SURVEY_FOLDER [OUTPUT_FOLDER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
survey=${1:?usage: scripts/watch-run.sh SURVEY_FOLDER [OUTPUT_FOLDER]}
out=${2:-$(mktemp -d /tmp/kestrum-watch.XXXXXX)}
build=${KESTRUM_SHOTS_BUILD:-$root/build-screenshots}

cmake -S "$root/scripts/screenshots" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target kestrum-watch-run >/dev/null

mkdir -p "$out"
echo "pictures in $out"
if command -v xvfb-run >/dev/null && [[ "${QT_QPA_PLATFORM:-}" != offscreen ]]; then
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$build/kestrum-watch-run" "$out" "$survey"
else
    QT_QPA_PLATFORM=offscreen "$build/kestrum-watch-run" "$out" "$survey"
fi
