#!/usr/bin/env bash
# kestrum-mpi's ranks share one pyramid cache file: with a fresh cache folder, 3 ranks
# write one pyramid between them (each rank's renames into the folder counted under
# strace), a second run writes none, and a damaged file is rebuilt once, never read; the
# result files are kestrum-cli's every time.
# Exits 77 (skipped) without kestrum-mpi, mpirun or strace.
#   mpi_pyramid_cache.sh KESTRUM_MPI_OR_EMPTY KESTRUM_CLI EXAMPLES_DIR
set -euo pipefail
mpi=${1:-}
cli=${2:?usage: mpi_pyramid_cache.sh KESTRUM_MPI KESTRUM_CLI EXAMPLES_DIR}
examples=${3:?}
# The --stats lines are read by their English words.
export LANGUAGE=en

if [[ -z $mpi || ! -x $mpi ]]; then
    echo "SKIP: kestrum-mpi is not built (no MPI was found when the build was configured)"
    exit 77
fi
for tool in mpirun strace; do
    command -v $tool >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done

absolute() { [[ $1 == /* ]] && echo "$1" || echo "$PWD/$1"; }
mpi=$(absolute "$mpi")
cli=$(absolute "$cli")
examples=$(absolute "$examples")

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-mpi-cache-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

launch=(mpirun --oversubscribe --bind-to none --mca btl self,vader
        -x "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")
[[ $(id -u) -eq 0 ]] && launch+=(--allow-run-as-root)
export OMPI_MCA_rmaps_base_oversubscribe=1
# Each rank under its own strace: the tracer of one rank never stops another.
export OMPI_MCA_btl_vader_single_copy_mechanism=none
export XDG_CACHE_HOME=$work/cache
folder=$XDG_CACHE_HOME/kestrum

# A 25 m ESRI ASCII grid 3 km around the stations, rough enough that a wrong pyramid shows.
awk -v cell=25 -v margin=3000 '
    NR == 1 { x0 = x1 = $2; y0 = y1 = $3 }
    { if ($2 < x0) x0 = $2; if ($2 > x1) x1 = $2; if ($3 < y0) y0 = $3; if ($3 > y1) y1 = $3 }
    END {
        xl = int(x0 - margin); yl = int(y0 - margin)
        nc = int((x1 + margin - xl) / cell) + 1; nr = int((y1 + margin - yl) / cell) + 1
        printf "ncols %d\nnrows %d\nxllcorner %d\nyllcorner %d\ncellsize %d\nNODATA_value -9999\n",
            nc, nr, xl, yl, cell
        for (r = 0; r < nr; r++) {
            for (c = 0; c < nc; c++)
                printf "%.2f ", 150 + 0.2 * (r + 2 * c) + 20 * sin(r / 9) * cos(c / 13) + (r * 7 + c * 13) % 5
            printf "\n"
        }
    }' "$examples/stations.txt" >region.asc
run_options=(--stations "$examples/stations.txt" --mesh "$examples/terrain_grid.off"
             --regional-dem region.asc --outer-radius 2500 --overwrite)

"$cli" "${run_options[@]}" --out cli.txt --csv cli.csv 2>cli.err --threads 2 ||
    { cat cli.err >&2; fail "kestrum-cli failed"; }
# kestrum-cli wrote its own file; the ranks start from an empty folder.
rm -rf "$folder"

# Runs 3 ranks, each traced; prints the renames into the cache folder, one line a rank.
ranks_run() {  # what
    rm -rf traces
    mkdir traces
    "${launch[@]}" -n 3 strace -f -qq -e trace=rename,renameat,renameat2 -o traces/rank \
        -ff "$mpi" "${run_options[@]}" --threads 1 --out mpi.txt --csv mpi.csv --stats \
        2>mpi.err || { cat mpi.err >&2; fail "$1: kestrum-mpi failed"; }
    cmp cli.txt mpi.txt || fail "$1: the result file differs from kestrum-cli's"
    cmp cli.csv mpi.csv || fail "$1: the CSV differs from kestrum-cli's"
    grep -q 'pyramid read from its cache file' mpi.err ||
        { cat mpi.err >&2; fail "$1: rank 0 did not read the pyramid from its cache file"; }
    cat traces/rank.* | grep -c "/kestrum/pyramid-[0-9a-f]*\.bin\"" || true
}

[[ $(ranks_run "a fresh folder") -eq 1 ]] || fail "a fresh folder: not one pyramid written for 3 ranks"
files=("$folder"/pyramid-*.bin)
[[ ${#files[@]} -eq 1 && -s ${files[0]} ]] || fail "not one cache file in the folder"
echo "ok: 3 ranks wrote one pyramid and read it"

[[ $(ranks_run "the folder filled") -eq 0 ]] || fail "the folder filled: a pyramid written again"
echo "ok: the next run wrote none"

# A byte of the moments changed: rebuilt once by the ranks, and the same numbers.
size=$(stat -c %s "${files[0]}")
printf '\xff\xff\xff\xff' | dd of="${files[0]}" bs=1 seek=$((size - 64)) conv=notrunc status=none
[[ $(ranks_run "a damaged file") -eq 1 ]] || fail "a damaged file: not rebuilt once"
echo "ok: a damaged file was rebuilt once, its numbers not taken"
