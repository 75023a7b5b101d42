#!/bin/sh
# Runs the C host on every corpus file and compares its answers with the answers recorded in
# corpus_answers.txt: any change of a result, a row, a palette, a comment or a saved file shows.
# A change of behaviour that is meant is recorded anew, with its reason in the commit:
#   compare_with_recorded.sh C-HOST CORPUS SCRATCH --record
#   compare_with_recorded.sh C-HOST CORPUS SCRATCH
set -u
host=$1 corpus=$2 scratch=$3
# A host of another architecture runs under the emulator the build names (for example qemu-i386 -L /).
emulator=${PXTIF_HOST_EMULATOR:-}
recorded=$(dirname "$0")/corpus_answers.txt
[ -d "$corpus" ] || { echo "corpus absent at $corpus"; exit 77; }
rm -rf "$scratch" && mkdir -p "$scratch/files" || exit 1
$emulator "$host" "$scratch/files" "$corpus"/real/*.tif* "$corpus"/malformed/* >"$scratch/answers.txt" 2>&1 || exit 1
if [ "${4:-}" = --record ]; then
    cp "$scratch/answers.txt" "$recorded"
    exit 0
fi
if ! cmp -s "$recorded" "$scratch/answers.txt"; then
    echo "the answers differ from the recorded ones (< recorded, > now):"
    diff "$recorded" "$scratch/answers.txt" | head -40
    exit 1
fi
echo "$(grep -c '^file ' "$recorded") files answered as recorded"
