#!/usr/bin/env bash
# A short run of every fuzz target on its seeds, so that the harnesses cannot rot: builds the fuzz
# preset (clang, libFuzzer, ASan + UBSan) and runs each target for SECONDS (default 8) on a copy of
# fuzz/seeds/<target> (the damaged and real corpus files join the read and save targets' seeds when
# the corpus is present). Any find fails the run and leaves its input in build/fuzz/finds/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-8}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 4 ] || jobs=4

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

work=build/fuzz/smoke
finds=build/fuzz/finds
rm -rf "$work"
mkdir -p "$work" "$finds"
corpus=../shared/corpus
[ -d "$corpus" ] || echo "note: $corpus is absent; the targets run on their own seeds only"

failed=0
passed=0
for seeds in fuzz/seeds/*/; do
    target=$(basename "$seeds")
    extra=()
    if [ "$target" = read ] || [ "$target" = save ]; then
        for folder in "$corpus/real" "$corpus/malformed"; do [ -d "$folder" ] && extra+=("$folder"); done
    fi
    mkdir -p "$work/$target"
    if build/fuzz/bin/fuzz_"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -dict=fuzz/tiff.dict -artifact_prefix="$finds/$target-" -print_final_stats=1 \
        "$work/$target" "$seeds" "${extra[@]}" >"$work/$target.log" 2>&1; then
        echo "fuzz_$target: $(grep -E '^stat::number_of_executed_units' "$work/$target.log" | awk '{print $2}') executions, no find"
        passed=$((passed + 1))
    else
        echo "fuzz_$target: FIND (see $work/$target.log and $finds/)"
        tail -n 40 "$work/$target.log"
        failed=$((failed + 1))
    fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
