#!/usr/bin/env bash
# One bounded fuzzing session: fuzzer binary, seed corpus, dictionary, artifact folder,
# seconds. New inputs go to a temporary folder that is removed afterwards; crash, leak and
# timeout inputs are kept in the artifact folder (outside the source tree) for inspection.
set -euo pipefail
fuzzer=$1 corpus=$2 dict=$3 artifacts=$4 seconds=$5

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-fuzz-session.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"

# The first folder takes the new inputs; the seeds are only read. The progress lines of
# new coverage are left out of the log.
set +e
"$fuzzer" "$work" "$corpus" -dict="$dict" -max_total_time="$seconds" -timeout=30 \
    -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    2>&1 | grep -v -e '^#[0-9]*[[:space:]]*\(NEW\|REDUCE\|pulse\)'
status=${PIPESTATUS[0]}
set -e
if ((status != 0)); then
    echo "fuzzer failed with status $status; inputs kept in $artifacts:" >&2
    ls -l "$artifacts" >&2
fi
exit "$status"
