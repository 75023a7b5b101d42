#!/usr/bin/env bash
# Multi-page work against libtiff's tools on one file of many small pages (10 000 by default):
# pxtif info against tiffinfo, pxtif convert into a folder and into one file against tiffcp, and
# pxtif split against tiffsplit, each run in turn in the same session. Prints each time and the
# ratio to libtiff's; the goal is within 3 x.
#   bench/multipage_bench.sh [BUILD_DIR (build/release)] [PAGES (10000)]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
pages=${2:-10000}
pxtif=$build/bin/pxtif
[ -x "$pxtif" ] || { echo "no $pxtif: build the release preset first" >&2; exit 1; }
for tool in tiffinfo tiffcp tiffsplit; do
    command -v "$tool" >/dev/null || { echo "no $tool: install libtiff-tools" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Small grey pages of a few levels each, written by Pillow.
/usr/bin/python3 - "$work/many.tif" "$pages" <<'PY'
import sys
from PIL import Image
path, count = sys.argv[1], int(sys.argv[2])
pages = [Image.new('L', (32, 24), (17 * i) % 256) for i in range(count)]
pages[0].save(path, save_all=True, append_images=pages[1:])
PY

seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

row() {  # name, ours, theirs, their name
    printf '%-28s %8.3f s   %-10s %8.3f s   ratio %6.2f\n' "$1" "$2" "$4" "$3" "$(echo "$2 / $3" | bc -l)"
}

echo "$pages pages of 32 x 24 grey, $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
ours=$(seconds "$pxtif" info "$work/many.tif")
theirs=$(seconds tiffinfo "$work/many.tif")
row "info" "$ours" "$theirs" tiffinfo
mkdir "$work/folder"
ours=$(seconds "$pxtif" convert "$work/many.tif" -o "$work/folder/" -j 1)
theirs=$(seconds tiffcp "$work/many.tif" "$work/copy.tif")
row "convert into a folder" "$ours" "$theirs" tiffcp
ours=$(seconds "$pxtif" convert "$work/many.tif" -o "$work/one.tif" -j 1)
row "convert into one file" "$ours" "$theirs" tiffcp
[ "$("$pxtif" pages "$work/one.tif")" = "$pages" ] || { echo "convert lost pages" >&2; exit 1; }
mkdir "$work/split" "$work/tiffsplit"
ours=$(seconds "$pxtif" split "$work/many.tif" -o "$work/split/page")
theirs=$(seconds tiffsplit "$work/many.tif" "$work/tiffsplit/page")
row "split" "$ours" "$theirs" tiffsplit
echo "load afterwards $(cut -d' ' -f1 /proc/loadavg)"
