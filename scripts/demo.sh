#!/usr/bin/env bash
# The main job: builds everything and runs pxtif on the sample file the project makes itself.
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
