#!/bin/sh
# Runs the C host of the native build and of the Windows build (under wine) on every corpus file
# and compares what they answer, line for line: results, geometry, hashes of the rows, palettes,
# comments and of every file saved.
#   compare_with_native.sh NATIVE-C-HOST WINDOWS-C-HOST WINE-RUNNER CORPUS SCRATCH
set -u
native=$1 windows=$2 runner=$3 corpus=$4 scratch=$5
if [ ! -x "$native" ]; then
    echo "no native C host at $native: build the release preset first"
    exit 77
fi
if [ ! -d "$corpus" ]; then
    echo "corpus absent at $corpus"
    exit 77
fi
rm -rf "$scratch" && mkdir -p "$scratch/native" "$scratch/windows" || exit 1
set -- "$corpus"/real/*.tif* "$corpus"/malformed/*
"$native" "$scratch/native" "$@" >"$scratch/native.txt" 2>&1 || exit 1
"$runner" "$windows" "$scratch/windows" "$@" 2>&1 | tr -d '\r' >"$scratch/windows.txt"
files=$(grep -c '^file ' "$scratch/native.txt")
echo "$files files answered by the native build, $(grep -c '^file ' "$scratch/windows.txt") by the Windows build"
if ! cmp -s "$scratch/native.txt" "$scratch/windows.txt"; then
    diff "$scratch/native.txt" "$scratch/windows.txt" | head -40
    exit 1
fi
[ "$files" -gt 0 ]
