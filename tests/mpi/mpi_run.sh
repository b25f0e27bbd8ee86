#!/usr/bin/env bash
# kestrum-mpi under mpirun with 1, 2 and 3 ranks against kestrum-cli on the same inputs:
# the result file, the CSV and (with SOURCE_DATE_EPOCH set) the GeoPackage byte for byte,
# the warnings after the run alike; with and without an outer zone. Then runs killed mid-way
# (a rank alone, and the whole job) and resumed with --resume end with the same files as
# kestrum-cli's.
# Exits 77 (skipped) when kestrum-mpi was not built (no MPI when configuring) or mpirun is
# missing.
#   mpi_run.sh KESTRUM_MPI_OR_EMPTY KESTRUM_CLI EXAMPLES_DIR SURVEYS_DIR
set -euo pipefail
mpi=${1:-}
cli=${2:?usage: mpi_run.sh KESTRUM_MPI KESTRUM_CLI EXAMPLES_DIR SURVEYS_DIR}
examples=${3:?}
surveys=${4:?}

if [[ -z $mpi || ! -x $mpi ]]; then
    echo "SKIP: kestrum-mpi is not built (no MPI was found when the build was configured)"
    exit 77
fi
if ! command -v mpirun >/dev/null 2>&1; then
    echo "SKIP: mpirun is not installed (Debian package openmpi-bin)"
    exit 77
fi

absolute() { [[ $1 == /* ]] && echo "$1" || echo "$PWD/$1"; }
mpi=$(absolute "$mpi")
cli=$(absolute "$cli")
examples=$(absolute "$examples")
surveys=$(absolute "$surveys")

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-mpi-XXXXXX")
started=()
cleanup() {
    for pid in "${started[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Shared memory only (no network in a container), more ranks than cores allowed, no binding
# (three ranks on two cores), root allowed (containers, CI). Under AddressSanitizer the
# MPI library's own allocations at exit are not ours to judge: leak checks off for the
# ranks only.
launch=(mpirun --oversubscribe --bind-to none --mca btl self,vader
        -x "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")
[[ $(id -u) -eq 0 ]] && launch+=(--allow-run-as-root)
export OMPI_MCA_rmaps_base_oversubscribe=1

# The GeoPackage's tables as SQL text, every double in full; its write time left out.
gpkg_rows() {
    if command -v sqlite3 >/dev/null 2>&1; then
        sqlite3 -readonly "$1" .dump
    else
        ogrinfo -ro -al -q "$1"
    fi | sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]+Z/TIME/g'
}

# The files of two runs, named by their stem: STEM.txt, STEM.csv, STEM.gpkg.
same_files() {  # what reference candidate
    cmp "$2.txt" "$3.txt" || fail "$1: the result file differs from kestrum-cli's"
    cmp "$2.csv" "$3.csv" || fail "$1: the CSV differs from kestrum-cli's"
    if command -v sqlite3 >/dev/null 2>&1 || command -v ogrinfo >/dev/null 2>&1; then
        diff <(gpkg_rows "$2.gpkg") <(gpkg_rows "$3.gpkg") >/dev/null ||
            fail "$1: the GeoPackage's rows differ from kestrum-cli's"
    fi
    [[ -s $3.txt ]] || fail "$1: empty result file"
}

# kestrum-cli once, kestrum-mpi with 1, 2 and 3 ranks (or those in $ranks_list); the same
# files, the GeoPackage's bytes too under a fixed SOURCE_DATE_EPOCH, and the same warnings.
compare() {  # name options...
    local name=$1
    shift
    SOURCE_DATE_EPOCH=1700000000 "$cli" "$@" --threads 2 --out cli.txt --csv cli.csv \
        --gpkg cli.gpkg --overwrite 2>cli.err || { cat cli.err >&2; fail "$name: kestrum-cli failed"; }
    for ranks in ${ranks_list:-1 2 3}; do
        local threads=$((ranks == 1 ? 2 : 1))
        SOURCE_DATE_EPOCH=1700000000 "${launch[@]}" -x SOURCE_DATE_EPOCH -n $ranks "$mpi" "$@" \
            --threads $threads --out mpi.txt --csv mpi.csv --gpkg mpi.gpkg --overwrite 2>mpi.err ||
            { cat mpi.err >&2; fail "$name: kestrum-mpi with $ranks ranks failed"; }
        same_files "$name, $ranks ranks" cli mpi
        cmp cli.gpkg mpi.gpkg || fail "$name, $ranks ranks: the GeoPackage's bytes differ from kestrum-cli's"
        diff <(grep '^Uwaga' cli.err || true) <(grep '^Uwaga' mpi.err || true) ||
            fail "$name, $ranks ranks: the warnings after the run differ"
    done
    echo "ok: $name ($(wc -l <cli.txt) stations; ranks ${ranks_list:-1 2 3}) at $SECONDS s"
}

# An ESRI ASCII grid of 25 m cells, 2 km around the stations, for the outer zone.
regional_grid() {  # stations grid
    awk -v cell=25 -v margin=2000 '
        NR == 1 { x0 = x1 = $2; y0 = y1 = $3 }
        { if ($2 < x0) x0 = $2; if ($2 > x1) x1 = $2; if ($3 < y0) y0 = $3; if ($3 > y1) y1 = $3 }
        END {
            xl = int(x0 - margin); yl = int(y0 - margin)
            nc = int((x1 + margin - xl) / cell) + 1; nr = int((y1 + margin - yl) / cell) + 1
            printf "ncols %d\nnrows %d\nxllcorner %d\nyllcorner %d\ncellsize %d\nNODATA_value -9999\n",
                nc, nr, xl, yl, cell
            for (r = 0; r < nr; r++) {
                for (c = 0; c < nc; c++)
                    printf "%.1f ", 150 + 0.2 * (r + 2 * c) + 20 * sin(r / 9) * cos(c / 13)
                printf "\n"
            }
        }' "$1" >"$2"
}

small=$examples
regional_grid "$small/stations.txt" small.asc
compare "mesh" --stations "$small/stations.txt" --mesh "$small/terrain_grid.off"
compare "terrain points" --stations "$small/stations.txt" --terrain "$small/terrain.txt"
compare "outer zone" --stations "$small/stations.txt" --mesh "$small/terrain_grid.off" \
    --regional-dem small.asc --outer-radius 1500
# Stations that draw every warning: three off the terrain's height, one far from any
# triangle (and so off the terrain), outer zones reaching beyond the regional grid, and the
# regional grid tens of metres from the stations' heights.
{
    cat "$small/stations.txt"
    awk 'NR <= 3 { printf "%d %.3f %.3f %.3f %s\n", $1 + 500, $2 + 5, $3 + 5, $4 + 7, $5 }
         END { print "999 1757500.000 5916000.000 100.0 1.0" }' "$small/stations.txt"
} >warned.txt
compare "warnings" --stations warned.txt --mesh "$small/terrain_grid.off" \
    --regional-dem small.asc --outer-radius 3000
[[ $(grep -c '^Uwaga' cli.err) -eq 5 ]] || { cat cli.err >&2; fail "the warnings case drew not every warning"; }
# Stations whose correction cannot be computed (heights beyond the prism formulas), on
# whichever rank draws them: the run ends with the error named and the files hold whole
# lines, the same as kestrum-cli's before the error, as many as rank 0 says it kept.
awk 'NR >= 13 { $4 = "1e300" } { print }' "$small/stations.txt" >broken.txt
"$cli" --stations broken.txt --mesh "$small/terrain_grid.off" --out cli.txt --overwrite \
    2>cli.err && fail "kestrum-cli computed stations it cannot"
grep -q "overflow in the correction of station 1" cli.err || { cat cli.err >&2; fail "kestrum-cli's error"; }
for ranks in 2 3; do
    "${launch[@]}" -n $ranks "$mpi" --stations broken.txt --mesh "$small/terrain_grid.off" \
        --out mpi.txt --overwrite --threads 1 >mpi.err 2>&1 && fail "kestrum-mpi computed stations it cannot"
    grep -q "overflow in the correction of station 1" mpi.err || { cat mpi.err >&2; fail "kestrum-mpi did not name the error"; }
    kept=$(wc -l <mpi.txt)
    grep -q "kestrum-mpi: zapisano $kept z 20 stacji" mpi.err || { cat mpi.err >&2; fail "rank 0 did not say what it kept"; }
    cmp -s mpi.txt <(head -n "$kept" cli.txt) || fail "the lines before the error differ from kestrum-cli's"
done
echo "ok: stations that cannot be computed end the run on 2 and 3 ranks"
if [[ -f $surveys/medium/stations.txt ]]; then
    # Each rank triangulates the larger terrain: the most uneven case is enough.
    ranks_list=3 compare "medium survey, terrain points" --stations "$surveys/medium/stations.txt" \
        --terrain "$surveys/medium/terrain.txt"
fi

# Runs to kill: the sample's stations ten times over, each copy a few metres aside, with an
# outer zone, so that a run lasts long enough to be stopped mid-way.
awk '{ for (k = 0; k < 10; k++) printf "%d %.3f %.3f %s %s\n", $1 + 1000 * k, $2 + 3 * k, $3 - 2 * k, $4, $5 }' \
    "$small/stations.txt" >many.txt
slow=(--stations many.txt --mesh "$small/terrain_grid.off" --regional-dem small.asc
      --outer-radius 1500)
"$cli" "${slow[@]}" --out cli.txt --csv cli.csv --gpkg cli.gpkg --overwrite 2>/dev/null ||
    fail "kestrum-cli failed on the stations to kill"
total=$(wc -l <cli.txt)

# Starts a run with two ranks and returns when a tenth of the lines are written.
start_killable() {
    rm -f run.txt run.txt.kestrum run.csv run.gpkg
    "${launch[@]}" -n 2 "$mpi" "${slow[@]}" --threads 1 --out run.txt --csv run.csv \
        --gpkg run.gpkg >run.err 2>&1 &
    mpirun_pid=$!
    started+=("$mpirun_pid")
    while (($( { wc -l <run.txt; } 2>/dev/null || echo 0) < total / 10)); do
        kill -0 "$mpirun_pid" 2>/dev/null || { cat run.err >&2; fail "the run ended before it was stopped"; }
        sleep 0.01
    done
    ranks=()
    for pid in $(pgrep -P "$mpirun_pid"); do
        started+=("$pid")
        rank=$(tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | sed -n 's/^OMPI_COMM_WORLD_RANK=//p')
        [[ -n $rank ]] && ranks[$rank]=$pid
    done
    [[ -n ${ranks[0]:-} && -n ${ranks[1]:-} ]] || fail "the ranks of the run were not found"
}

gone() {  # pid: exited (or a zombie nobody reaps yet)
    ! kill -0 "$1" 2>/dev/null || [[ $(ps -o stat= -p "$1" 2>/dev/null) == Z* ]]
}

# What is on disk is a beginning of kestrum-cli's file: whole lines, then at most part of one.
check_prefix() {  # what
    local kept
    kept=$(wc -l <run.txt)
    ((kept < total)) || fail "$1: the run was not stopped mid-way"
    cmp -s <(head -n "$kept" run.txt) <(head -n "$kept" cli.txt) ||
        fail "$1: the lines written before the stop differ from kestrum-cli's"
    echo "$kept"
}

resume() {  # what ranks
    "${launch[@]}" -n "$2" "$mpi" "${slow[@]}" --threads 1 --out run.txt --csv run.csv \
        --gpkg run.gpkg --resume 2>resume.err || { cat resume.err >&2; fail "$1: the resumed run failed"; }
    same_files "$1, resumed with $2 ranks" cli run
}

# A computing rank dies: the job ends, rank 0 says what it kept, and a resumed run ends
# with kestrum-cli's files.
start_killable
kill -9 "${ranks[1]}"
status=0
wait "$mpirun_pid" || status=$?
((status != 0)) || fail "a run that lost a rank ended with status 0"
grep -q "kestrum-mpi: zapisano [0-9]* z $total stacji; resztę policzy to samo polecenie z --resume" run.err ||
    { cat run.err >&2; fail "rank 0 did not say what it kept when a rank died"; }
kept=$(check_prefix "a rank killed")
[[ $(wc -l <run.csv) -eq $((kept + 1)) ]] || fail "a rank killed: the CSV does not hold the lines of the result file"
resume "a rank killed" 3
echo "ok: a rank killed after $kept of $total stations, resumed with 3 ranks"

# The whole job killed at once, rank 0 perhaps in the middle of a line.
start_killable
kill -9 "$mpirun_pid" "${ranks[@]}"
wait "$mpirun_pid" 2>/dev/null || true
for pid in "${ranks[@]}"; do
    for _ in $(seq 200); do gone "$pid" && break; sleep 0.05; done
    gone "$pid" || fail "rank $pid still runs after SIGKILL"
done
kept=$(check_prefix "the job killed")
resume "the job killed" 2
echo "ok: the whole job killed after $kept of $total stations, resumed with 2 ranks"
