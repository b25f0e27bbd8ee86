#!/usr/bin/env bash
# Measures every performance figure of Kestrum in one go and prints each as a ratio against
# its reference measured in the same run, with the absolute times and peak memory.
#   scripts/bench.sh            a 1,000,000-point terrain with 2,000 stations
#   KESTRUM_BENCH_POINTS=200000 KESTRUM_BENCH_STATIONS=300 scripts/bench.sh   a quicker look
set -euo pipefail
# The --stats lines are read by their English labels.
export LANGUAGE=en
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/deps.sh" libcgal-dev

build="$root/build-bench"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUM_BENCH=ON \
    -DKESTRUM_TESTS=OFF -DKESTRUM_GUI=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

points=${KESTRUM_BENCH_POINTS:-1000000}
stations=${KESTRUM_BENCH_STATIONS:-2000}
cores=$(nproc)
work=$(mktemp -d /tmp/kestrum-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cli="$build/src/cli/kestrum-cli"
bench="$build/bench"

rows=()
row() {  # name measured reference ratio target verdict
    rows+=("$(printf '%-44s %14s %14s %8s %10s  %s' "$@")")
}
calc() { awk "BEGIN { printf \"$1\", ($2) }"; }
# Value of a column of a Google Benchmark CSV line whose name matches.
csv() {  # file benchmark-name column
    awk -F, -v name="\"$2\"" -v col="$3" '
        NR == 1 { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); idx[$i] = i } next }
        $1 == name { print $(idx[col]); exit }' "$1"
}
stat() {  # stats-file field
    case "$2" in
        correction) awk '/^correction/ { print $2 }' "$1" ;;
        prisms) awk '/^correction/ { for (i = 1; i <= NF; i++) if ($i ~ /prisms/) print $(i-1) }' "$1" ;;
        triangulating) awk '/^triangulating/ { print $2 }' "$1" ;;
        memory) awk '/^peak memory/ { print $3 }' "$1" ;;
    esac
}
now() { date +%s.%N; }

echo "== survey: $points terrain points, $stations stations, reading radius 50 m, $cores cores"
"$bench/tools/kestrum-make-survey" "$points" "$stations" 1000 "$work/terrain.txt" "$work/stations.txt"

echo "== reading"
"$bench/bench_readers" --benchmark_filter='BM_WczytajPlikTerenowy/1000000$' --benchmark_format=csv \
    >"$work/readers.csv" 2>/dev/null
mbs=$(calc "%.0f" "$(csv "$work/readers.csv" BM_WczytajPlikTerenowy/1000000 bytes_per_second) / 1e6")
row "terrain file reading, MB/s" "$mbs" 150 "$(calc %.2f "$mbs / 150")" ">= 1" \
    "$(calc '%s' "$mbs >= 150 ? \"ok\" : \"MISSED\"")"

echo "== prism kernel"
"$bench/bench_kernel" --benchmark_filter='BM_TerrainAndFlatPrism/1$' --benchmark_format=csv \
    >"$work/kernel.csv" 2>/dev/null
per_prism=$(csv "$work/kernel.csv" BM_TerrainAndFlatPrism/1 per_prism)
row "kernel, ns per prism" "$(calc %.0f "$per_prism * 1e9")" - - - ""

echo "== mesher"
if [[ -x "$bench/bench_mesher_fast" ]]; then
    # One benchmark a file: the CSV output wants the same counters in every row.
    "$bench/bench_mesher_fast" --benchmark_filter='BM_Speedup' --benchmark_format=csv \
        >"$work/mesher.csv" 2>/dev/null
    "$bench/bench_mesher_fast" --benchmark_filter='BM_MeshFast/1000000' --benchmark_format=csv \
        >"$work/mesher1m.csv" 2>/dev/null
    if [[ -x "$bench/bench_mesher_cgal" ]]; then
        "$bench/bench_mesher_cgal" --benchmark_filter='BM_VersusCgal' --benchmark_format=csv \
            >"$work/cgal.csv" 2>/dev/null
    fi
    # Both ratios come from sweeps timed in the same run on the same points, as processor
    # time: the straightforward sweep once against the fast one's best of three, and the fast
    # sweep's best of three against CGAL's best of three.
    plain50=$(calc %.0f "$(csv "$work/mesher.csv" BM_Speedup/50000/iterations:1/manual_time straightforward_s) * 1000")
    fast50=$(calc %.1f "$(csv "$work/mesher.csv" BM_Speedup/50000/iterations:1/manual_time fast_s) * 1000")
    speed=$(calc %.0f "$plain50 / $fast50")
    fast1m=$(calc %.0f "$(csv "$work/mesher1m.csv" BM_MeshFast/1000000/iterations:3 real_time)")
    row "mesher 50k: straightforward / fast, ms" "$plain50 / $fast50" - "$speed" ">= 100" \
        "$(calc '%s' "$speed >= 100 ? \"ok\" : \"MISSED\"")"
    if [[ -s "$work/cgal.csv" ]]; then
        versus=BM_VersusCgal/1000000/iterations:1/manual_time
        fastvs=$(calc %.0f "$(csv "$work/cgal.csv" $versus fast_s) * 1000")
        cgalvs=$(calc %.0f "$(csv "$work/cgal.csv" $versus cgal_s) * 1000")
        vs=$(calc %.2f "$fastvs / $cgalvs")
        row "mesher 1M: fast vs CGAL, ms" "$fastvs" "$cgalvs" "$vs" "<= 3" \
            "$(calc '%s' "$vs <= 3 ? \"ok\" : \"MISSED\"")"
        row "mesher 1M: fast, mean of 3 runs, ms" "$fast1m" - - - ""
    else
        row "mesher 1M: fast, ms (no CGAL to compare)" "$fast1m" - - - ""
    fi
fi

echo "== whole run through kestrum-cli"
t0=$(now)
"$cli" --stations "$work/stations.txt" --terrain "$work/terrain.txt" --out "$work/result.txt" \
    --density 2.67 --radius 50 --save-mesh "$work/mesh.off" --stats 2>"$work/run.txt"
t1=$(now)
whole=$(calc %.2f "$t1 - $t0")
mem=$(stat "$work/run.txt" memory)
row "whole run, s (triangulation $(stat "$work/run.txt" triangulating) s)" "$whole" - - - ""
row "peak memory of the run, MB" "$mem" 500 "$(calc %.2f "$mem / 500")" "<= 1" \
    "$(calc '%s' "$mem <= 500 ? \"ok\" : \"MISSED\"")"

echo "== station loop on 1 and on $cores threads"
"$cli" --stations "$work/stations.txt" --mesh "$work/mesh.off" --out "$work/r1.txt" \
    --density 2.67 --radius 50 --threads 1 --stats 2>"$work/t1.txt"
"$cli" --stations "$work/stations.txt" --mesh "$work/mesh.off" --out "$work/rn.txt" \
    --density 2.67 --radius 50 --threads "$cores" --stats 2>"$work/tn.txt"
cmp -s "$work/r1.txt" "$work/result.txt" && cmp -s "$work/rn.txt" "$work/result.txt" ||
    echo "!! result files differ between thread counts or from the saved mesh"
c1=$(stat "$work/t1.txt" correction)
cn=$(stat "$work/tn.txt" correction)
prisms=$(stat "$work/tn.txt" prisms)
speedup=$(calc %.2f "$c1 / $cn")
row "station loop, 1 thread / $cores threads" "$c1 / $cn s" - "$speedup" ">= 1.8" \
    "$(calc '%s' "$speedup >= 1.8 ? \"ok\" : \"MISSED\"")"
ideal=$(calc %.3f "$prisms * $per_prism / $cores")
over=$(calc %.2f "$cn / $ideal")
row "correction vs prisms x kernel / cores, s" "$cn" "$ideal" "$over" "<= 1.25" \
    "$(calc '%s' "$over <= 1.25 ? \"ok\" : \"MISSED\"")"

echo "== memory as the terrain grows"
for n in $((points / 4)) $((points / 2)) "$points"; do
    "$bench/tools/kestrum-make-survey" "$n" 10 1000 "$work/tm.txt" "$work/sm.txt" 7
    "$cli" --stations "$work/sm.txt" --terrain "$work/tm.txt" --out "$work/rm.txt" --overwrite \
        --stats 2>"$work/m.txt"
    m=$(stat "$work/m.txt" memory)
    row "peak memory at $n points, MB" "$m" - "$(calc %.0f "$m * 1e6 / $n") B/pt" - ""
done

echo
printf '%-44s %14s %14s %8s %10s  %s\n' figure measured reference ratio target ""
printf '%s\n' "${rows[@]}"
