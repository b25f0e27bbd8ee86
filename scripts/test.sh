#!/usr/bin/env bash
# Builds Kestrum twice (normal, and with AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs every test of both builds under CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/deps.sh"

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUM_BENCH=ON >/dev/null
cmake --build build -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRUM_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"

status=0
echo "== tests: normal build"
ctest --test-dir build -j "$jobs" --output-on-failure || status=1
echo "== tests: sanitizer build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan -j "$jobs" --output-on-failure || status=1
exit $status
