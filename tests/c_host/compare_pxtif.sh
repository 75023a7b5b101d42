#!/bin/sh
# pxtif.exe under wine against the native pxtif: describing and loading corpus pages gives the
# same text and the same PNM bytes.
#   compare_pxtif.sh NATIVE-PXTIF WINDOWS-PXTIF WINE-RUNNER CORPUS SCRATCH
set -u
native=$1 windows=$2 runner=$3 corpus=$4 scratch=$5
[ -x "$native" ] || { echo "no native pxtif at $native: build the release preset first"; exit 77; }
[ -d "$corpus" ] || { echo "corpus absent at $corpus"; exit 77; }
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
status=0
for name in multipage.tiff hopper_lzw.tif fax4.tiff palette-1c-4b.tiff; do
    file=$corpus/real/$name
    "$native" info "$file" >"$scratch/$name.native.txt" 2>&1
    "$runner" "$windows" info "$file" 2>&1 | tr -d '\r' >"$scratch/$name.windows.txt"
    "$native" load "$file" -o "$scratch/$name.native.pnm" >/dev/null 2>&1
    "$runner" "$windows" load "$file" -o "$scratch/$name.windows.pnm" >/dev/null 2>&1
    if ! cmp -s "$scratch/$name.native.txt" "$scratch/$name.windows.txt" ||
       ! cmp -s "$scratch/$name.native.pnm" "$scratch/$name.windows.pnm"; then
        echo "differs: $name"
        diff "$scratch/$name.native.txt" "$scratch/$name.windows.txt" | head -5
        status=1
    fi
    [ -s "$scratch/$name.windows.pnm" ] || { echo "no page from pxtif.exe for $name"; status=1; }
done
exit $status
