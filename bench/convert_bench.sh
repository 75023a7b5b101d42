#!/usr/bin/env bash
# pxtif convert on all cores against one core: 1000 multi-page TIFF files (a Group 4 fax page, an
# LZW grey page, an uncompressed RGB page and a PackBits black-and-white page each) converted into
# a folder with -j 1 and with -j N. Prints the cores, the load average around the runs, both times,
# the speed-up and whether it reaches 0.8 x N, and checks that both runs wrote identical files.
#   bench/convert_bench.sh [BUILD_DIR (build/release)] [FILES (1000)] [THREADS (all cores)]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
files=${2:-1000}
threads=${3:-$(nproc)}
pxtif=$build/bin/pxtif
[ -x "$pxtif" ] || { echo "no $pxtif: build the release preset first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Ten different files written by Pillow, copied to the number asked for.
/usr/bin/python3 - "$work/templates" <<'PY'
import os, random, sys
from PIL import Image, ImageDraw
folder = sys.argv[1]
os.makedirs(folder)
for t in range(10):
    rng = random.Random(t)
    fax = Image.new('1', (1728, 1100), 1)
    draw = ImageDraw.Draw(fax)
    for _ in range(400):
        x, y = rng.randrange(1700), rng.randrange(1080)
        draw.rectangle([x, y, x + rng.randrange(4, 30), y + rng.randrange(2, 12)], fill=0)
    grey = Image.linear_gradient('L').resize((800, 600)).rotate(t * 9)
    colour = Image.merge('RGB', [grey.resize((400, 300)), grey.resize((400, 300)).rotate(90), Image.new('L', (400, 300), t * 20)])
    pages = [fax, grey, colour, fax.rotate(180)]
    # Each page with its own compression: Pillow takes one per file, so tiffcp joins them below.
    for i, (page, compression) in enumerate(zip(pages, ['group4', 'tiff_lzw', 'raw', 'packbits'])):
        page.save(os.path.join(folder, f't{t}-{i}.tif'), compression=compression)
PY
for t in $(seq 0 9); do
    tiffcp "$work/templates/t$t-0.tif" "$work/templates/t$t-1.tif" "$work/templates/t$t-2.tif" \
           "$work/templates/t$t-3.tif" "$work/templates/m$t.tif"
done
mkdir "$work/in"
for i in $(seq 1 "$files"); do cp "$work/templates/m$((i % 10)).tif" "$work/in/f$i.tif"; done
pages=$(( files * 4 ))

load() { cut -d' ' -f1-3 /proc/loadavg; }
# run THREADS OUT: converts; prints "real user sys" in seconds. The processor time shows whether
# the threads add work of their own (locks, page faults) or only wait for free cores.
run() {
    local TIMEFORMAT="%R %U %S"
    { time "$pxtif" convert "$work"/in/*.tif -o "$2" -j "$1" 2>"$work/log-$1" || { cat "$work/log-$1" >&2; exit 1; }; } 2>&1
}

echo "cores: $(nproc), threads: $threads, files: $files ($pages pages)"
echo "load average before: $(load)"
read -r one oneUser oneSystem < <(run 1 "$work/one")
echo "load average between: $(load)"
read -r many manyUser manySystem < <(run "$threads" "$work/many")
echo "load average after: $(load)"
if ! diff -r "$work/one" "$work/many" >/dev/null; then
    echo "the two runs wrote different files" >&2
    exit 1
fi
awk -v one="$one" -v many="$many" -v threads="$threads" -v pages="$pages" \
    -v oneCpu="$(awk -v u="$oneUser" -v s="$oneSystem" 'BEGIN { print u + s }')" \
    -v manyCpu="$(awk -v u="$manyUser" -v s="$manySystem" 'BEGIN { print u + s }')" 'BEGIN {
    printf "-j 1: %.2f s (%.0f pages/s), processor time %.2f s\n", one, pages / one, oneCpu
    printf "-j %d: %.2f s (%.0f pages/s), processor time %.2f s, %.1f cores busy on average\n", threads, many,
           pages / many, manyCpu, manyCpu / many
    speedup = one / many; needed = 0.8 * threads
    printf "speed-up %.2f, needed %.2f: %s; outputs identical\n", speedup, needed, (speedup >= needed ? "reached" : "NOT reached")
}'
