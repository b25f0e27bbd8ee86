#!/usr/bin/env bash
# Builds Kestrum twice (normal, and with AddressSanitizer + UndefinedBehaviorSanitizer; both
# with kestrum-mpi when MPI is installed) and runs every test of both builds under CTest;
# then builds the fuzzers with clang, replays their seed corpus and fuzzes each for a
# bounded time (KESTRUM_FUZZ_SECONDS, default 30).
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

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DKESTRUM_FUZZ=ON -DKESTRUM_TESTS=OFF -DKESTRUM_GUI=OFF -DKESTRUM_MPI=OFF \
    -DKESTRUM_FUZZ_SECONDS="${KESTRUM_FUZZ_SECONDS:-30}" >/dev/null
cmake --build build-fuzz -j "$jobs"

status=0
echo "== tests: normal build"
ctest --test-dir build -j "$jobs" --output-on-failure || status=1
echo "== tests: sanitizer build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan -j "$jobs" --output-on-failure || status=1
echo "== fuzzers: seed corpus replayed, then a bounded session each"
ctest --test-dir build-fuzz -j "$jobs" --output-on-failure || status=1
exit $status
