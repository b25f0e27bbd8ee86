#!/usr/bin/env bash
# The options each program accepts (from its --help) against those its manual page
# describes (the .TP entries under OPTIONS), both ways, and kestrum-cli's options against
# the README: an option added without its documentation, or documented but gone, fails here
# with the option and the file named.
#   man_options.sh SOURCE_DIR KESTRUM_CLI [KESTRUM_MPI_OR_EMPTY] [KESTRUM_OR_EMPTY]
set -euo pipefail
src=${1:?usage: man_options.sh SOURCE_DIR KESTRUM_CLI [KESTRUM_MPI] [KESTRUM]}
cli=${2:?}
mpi=${3:-}
gui=${4:-}
failed=0

# Option names at the start of the usage lines ("  --name VALUE  text", "  -h, --help").
accepted() {  # program
    # Open MPI's own allocations are left to the process's end: not ours to report here.
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" LC_ALL=C "$1" --help |
        sed -nE 's/^  (-[^ ].*)$/\1/p' |
        awk -F'  ' '{ print $1 }' |
        grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[ ,]//' | sort -u
}

# Option names of the entries under OPTIONS: the line after each .TP.
described() {  # manual page
    awk '/^\.SH / { inside = ($2 == "OPTIONS") } inside && after { print } { after = inside && /^\.TP/ }' "$1" |
        sed 's/\\-/-/g' |
        grep -oE '(^|[ "(])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[ "(]//' | sort -u
}

# Every name of the first list in the second; the message says what is missing where.
all_in() {  # names where message
    local name
    while read -r name; do
        [[ -z $name ]] && continue
        if ! grep -qxF -- "$name" <<<"$2"; then
            echo "FAIL: $name $3" >&2
            failed=$((failed + 1))
        fi
    done <<<"$1"
}

check() {  # program-name program page-names...
    local name=$1 program=$2
    shift 2
    local options pages="" page before=$failed
    options=$(accepted "$program")
    [[ -n $options ]] || { echo "FAIL: no options found in '$name --help'" >&2; failed=$((failed + 1)); return; }
    for page in "$@"; do
        pages+=$(described "$src/packaging/$page")$'\n'
    done
    all_in "$options" "$pages" "is accepted by $name but not described under OPTIONS in packaging/$*"
    # A page describes only what its program accepts (kestrum-mpi's own page only its
    # differences; the rest it leaves to kestrum-cli's).
    all_in "$(described "$src/packaging/$1")" "$options" \
        "is described in packaging/$1 but $name does not accept it"
    ((failed != before)) || echo "ok: $name: $(wc -l <<<"$options") options against packaging/$*"
}

check kestrum-cli "$cli" kestrum-cli.1
all_in "$(accepted "$cli")" "$(grep -oE '`--?[A-Za-z][A-Za-z0-9-]*' "$src/README.md" | tr -d '`' | sort -u)" \
    "is accepted by kestrum-cli but not in README.md (the kestrum-cli table of options)"
if [[ -n $mpi ]]; then
    check kestrum-mpi "$mpi" kestrum-mpi.1 kestrum-cli.1
fi
if [[ -n $gui ]]; then
    check kestrum "$gui" kestrum.1
fi
((failed == 0))
