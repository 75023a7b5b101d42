#!/usr/bin/env bash
# The whole test suite: release build, the ASan + UBSan build, the TSan build, the 32-bit x86
# build of the libraries with their unit tests, and a short run of every fuzz target. Pass preset
# names to run only those (release asan tsan x86 debug fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(release asan tsan x86 fuzz)
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 4 ] || jobs=4

if [ ! -d ../shared/corpus ]; then
    echo "note: ../shared/corpus is absent; the corpus tests will be reported as skipped"
fi

for preset in "${presets[@]}"; do
    echo "=== $preset ==="
    if [ "$preset" = fuzz ]; then
        scripts/fuzz_smoke.sh
        continue
    fi
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs" --timeout 600
done
