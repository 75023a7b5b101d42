#!/usr/bin/env bash
# The main job: builds the libraries and pxtif (without the tests; scripts/test.sh builds those),
# then describes the sample file the project makes itself, loads its pages, saves them in every
# compression and checks that each reads back unchanged, converts them all and splits a file.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}"

cmake --preset release -DPXTIF_WITH_TESTS=OFF >/dev/null
cmake --build --preset release
bin=build/release/bin
sample=build/release/sample.tif
"$bin/make_sample" "$sample"

run() {
    echo "\$ pxtif $*"
    "$bin/pxtif" "$@"
}
run info "$sample"
run info "$sample" --page 2 --json
run pages "$sample"
run comment "$sample" description
run comment "$sample" artist
run comment "$sample" description --page 2

# Load both pages, save them back in every compression, and load each saved file again: the
# pixels must come back unchanged.
out=build/release/demo
mkdir -p "$out"
run load "$sample" -o "$out/page1.png"
run load "$sample" -o "$out/page1.pnm"
run load "$sample" --page 2 -o "$out/page2.pnm"
for compression in none lzw mh g3 g3-2d g4; do
    case $compression in
        none|lzw) page=page1 ;;
        *) page=page2 ;;
    esac
    run save "$out/$page.pnm" -o "$out/saved-$compression.tif" --compression "$compression" --comment software=pxtif-demo
    run info "$out/saved-$compression.tif" --json
    run load "$out/saved-$compression.tif" -o "$out/reloaded-$compression.pnm"
    if cmp -s "$out/$page.pnm" "$out/reloaded-$compression.pnm"; then
        echo "$compression: the page reads back unchanged"
    else
        echo "$compression: the page read back differs" >&2
        exit 1
    fi
done
# A two-page file made by appending.
run save "$out/page1.png" -o "$out/two-pages.tif" --compression lzw
run save "$out/page2.pnm" -o "$out/two-pages.tif" --compression g4 --append
run pages "$out/two-pages.tif"
# Every file in the folder converted on all cores, then the two-page file split into pages.
run convert "$out"/saved-*.tif "$out/two-pages.tif" -o "$out/converted"
run split "$out/two-pages.tif" -o "$out/page" --png
echo "demo files are in $out; the program is $bin/pxtif"
