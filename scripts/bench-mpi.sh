#!/usr/bin/env bash
# Strong scaling of kestrum-mpi on this machine: the same run with 2 ranks of 1 thread against
# 1 rank of 1 thread, as the ratio of their wall-clock times (mpirun included), target >= 1.8.
# kestrum-cli with 1 thread is timed beside them: what one rank costs over the plain program.
# The CPU time of each run and the cores it kept busy on average show what a busy machine
# took away: two ranks on two free cores keep close to 2 busy.
# The input keeps the station loop in front: a 100,000-point terrain with 4,000 stations and an
# outer zone of 5 km on a 30 m grid, which every rank reads and triangulates whole.
#   scripts/bench-mpi.sh
#   KESTRUM_BENCH_STATIONS=800 scripts/bench-mpi.sh         a quicker look
#   KESTRUM_BENCH_BUILD=build-mpi scripts/bench-mpi.sh      an existing build folder (with
#                                                           -DKESTRUM_BENCH=ON) instead of build-bench
set -euo pipefail
# The --stats lines are read by their English labels.
export LANGUAGE=en
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [[ -n ${KESTRUM_BENCH_BUILD:-} ]]; then
    build=$(cd "$KESTRUM_BENCH_BUILD" && pwd)
else
    "$root/scripts/deps.sh" libcgal-dev
    build="$root/build-bench"
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUM_BENCH=ON \
        -DKESTRUM_TESTS=OFF -DKESTRUM_GUI=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target kestrum-cli kestrum-make-survey >/dev/null
if ! cmake --build "$build" -j "$(nproc)" --target kestrum-mpi >/dev/null 2>&1; then
    echo "kestrum-mpi is not built in $build (no MPI found: Debian libopenmpi-dev openmpi-bin)" >&2
    exit 1
fi

points=${KESTRUM_BENCH_POINTS:-100000}
stations=${KESTRUM_BENCH_STATIONS:-4000}
work=$(mktemp -d /tmp/kestrum-bench-mpi.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

launch=(mpirun --oversubscribe --bind-to none --mca btl self,vader)
[[ $(id -u) -eq 0 ]] && launch+=(--allow-run-as-root)

echo "== survey: $points terrain points on 1 km, $stations stations, reading radius 50 m, outer zone to 5 km on a 30 m grid; $(nproc) cores"
"$build/bench/tools/kestrum-make-survey" "$points" "$stations" 1000 terrain.txt stations.txt
awk -v cell=30 -v margin=6000 '
    NR == 1 { x0 = x1 = $2; y0 = y1 = $3 }
    { if ($2 < x0) x0 = $2; if ($2 > x1) x1 = $2; if ($3 < y0) y0 = $3; if ($3 > y1) y1 = $3 }
    END {
        xl = int(x0 - margin); yl = int(y0 - margin)
        nc = int((x1 + margin - xl) / cell) + 1; nr = int((y1 + margin - yl) / cell) + 1
        printf "ncols %d\nnrows %d\nxllcorner %d\nyllcorner %d\ncellsize %d\nNODATA_value -9999\n",
            nc, nr, xl, yl, cell
        for (r = 0; r < nr; r++) {
            for (c = 0; c < nc; c++) printf "%.1f ", 150 + 0.2 * (r + 2 * c) + 40 * sin(r / 9) * cos(c / 13)
            printf "\n"
        }
    }' stations.txt >region.asc
inputs=(--stations stations.txt --terrain terrain.txt --regional-dem region.asc --outer-radius 5000
        --threads 1 --stats --overwrite)

loop() { awk '/^correction/ { print $2 }' "$1"; }
# Wall-clock seconds into $name.time, the CPU seconds of the program and every rank into
# $name.cpu, --stats into $name.stats.
timed() {  # name command...
    local name=$1
    shift
    /usr/bin/time -f "%e %U %S" -o "$name.rusage" "$@" 2>"$name.stats"
    awk '{ printf "%.3f", $1 >"'"$name"'.time"; printf "%.3f", $2 + $3 >"'"$name"'.cpu" }' "$name.rusage"
}
if [[ ! -x /usr/bin/time ]]; then
    echo "/usr/bin/time is needed (Debian package time)" >&2
    exit 1
fi
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) (the ratio needs two idle cores)"

timed cli "$build/src/cli/kestrum-cli" "${inputs[@]}" --out cli.txt
timed one "${launch[@]}" -n 1 "$build/src/mpi/kestrum-mpi" "${inputs[@]}" --out one.txt
timed two "${launch[@]}" -n 2 "$build/src/mpi/kestrum-mpi" "${inputs[@]}" --out two.txt
cmp one.txt cli.txt && cmp two.txt cli.txt || { echo "the result files differ" >&2; exit 1; }
grep '^ranks' two.stats

printf '%-34s %10s %12s %10s %12s\n' "" "wall (s)" "loop (s)" "CPU (s)" "cores busy"
for run in "cli:kestrum-cli, 1 thread" "one:kestrum-mpi, 1 rank x 1 thread" "two:kestrum-mpi, 2 ranks x 1 thread"; do
    name=${run%%:*}
    printf '%-34s %10s %12s %10s %12s\n' "${run#*:}" "$(cat "$name.time")" "$(loop "$name.stats")" \
        "$(cat "$name.cpu")" "$(awk -v c="$(cat "$name.cpu")" -v w="$(cat "$name.time")" 'BEGIN { printf "%.2f", c / w }')"
done
awk -v a="$(cat one.time)" -v b="$(cat two.time)" -v la="$(loop one.stats)" -v lb="$(loop two.stats)" \
    -v c="$(cat cli.time)" 'BEGIN {
        printf "strong scaling, 2 ranks against 1: %.2fx wall clock (target >= 1.8), %.2fx station loop\n", a / b, la / lb
        printf "1 rank against kestrum-cli: %.3f of its time\n", a / c
    }'
