#!/usr/bin/env bash
# Fails when a catalogue lacks words for an id the code uses: lupdate reads the sources into
# a copy of each catalogue, and any entry it had to add has no words.
# catalogues_cover_code.sh LUPDATE SOURCE_DIR CATALOGUE...
set -euo pipefail
lupdate=$1 src=$2
shift 2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
for ts in "$@"; do
    copy=$tmp/$(basename "$ts")
    cp "$ts" "$copy"
    "$lupdate" -silent -locations none -tr-function-alias qtTrId+=Word,qtTrId+=WordUtf8,qtTrId+=WordN,QT_TRID_NOOP+=KESTRUM_TRID \
        -extensions cpp,h "$src" -ts "$copy" >"$tmp/log" 2>&1 || { cat "$tmp/log"; exit 1; }
    # An id lupdate found in the code but not in the catalogue comes with no words at all.
    missing=$(grep -oE '<translation( type="unfinished")?>(</translation>)?|<translation( type="unfinished")?/>|<message id="[^"]*"' "$copy" |
              awk '/<message id=/ {id = $0; sub(/.*id="/, "", id); sub(/"$/, "", id); next}
                   /<\/translation>$|\/>$/ {print id}')
    if [[ -n "$missing" ]]; then
        echo "$(basename "$ts") has no words for:" $missing
        status=1
    fi
done
exit $status
