#!/usr/bin/env bash
# Executions a second of each fuzz target, one worker, in the fuzz build (ASan + UBSan + coverage):
# first the target's typical inputs (its seeds, and for read and save the corpus files of at most
# 4 KB) replayed a fixed number of times, then SECONDS of fuzzing from them with the dictionary,
# inputs of at most 4 KB and a fixed seed. A find is reported and kept in build/fuzz/bench-finds/.
# Build the fuzz preset first; FUZZ_BIN names another build's programs (to compare two trees).
#   bench/fuzz_speed.sh [SECONDS (30)] [TARGET...]  (all targets by default)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(read save roundtrip packbits lzw mh fax)
bin=${FUZZ_BIN:-build/fuzz/bin}
corpus=../shared/corpus
finds=build/fuzz/bench-finds
mkdir -p "$finds"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-10s %8s %12s %10s\n' target inputs replayed/s fuzzed/s
for target in "${targets[@]}"; do
    [ -x "$bin/fuzz_$target" ] || { echo "no $bin/fuzz_$target: build the fuzz preset first" >&2; exit 1; }
    mkdir -p "$work/$target/typical" "$work/$target/grown"
    cp fuzz/seeds/"$target"/* "$work/$target/typical/"
    if [ "$target" = read ] || [ "$target" = save ]; then
        for folder in "$corpus/real" "$corpus/malformed"; do
            [ -d "$folder" ] && find "$folder" -maxdepth 1 -type f -size -4097c -exec cp {} "$work/$target/typical/" \;
        done
    fi
    inputs=$(find "$work/$target/typical" -type f | wc -l)
    repeats=$((20000 / inputs + 1))
    start=$(date +%s.%N)
    "$bin/fuzz_$target" -runs="$repeats" "$work/$target/typical"/* >/dev/null 2>&1 || echo "fuzz_$target: a typical input fails" >&2
    end=$(date +%s.%N)
    replayed=$(awk -v n=$((repeats * inputs)) -v a="$start" -v b="$end" 'BEGIN { printf "%d", n / (b - a) }')
    "$bin/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -seed=1 -dict=fuzz/tiff.dict -print_final_stats=1 \
        -rss_limit_mb=4096 -artifact_prefix="$finds/$target-" "$work/$target/grown" "$work/$target/typical" \
        >"$work/$target.log" 2>&1 || echo "fuzz_$target: FIND, kept in $finds/" >&2
    fuzzed=$(awk '/^stat::average_exec_per_sec/ { print $2 }' "$work/$target.log")
    printf '%-10s %8d %12d %10s\n' "$target" "$inputs" "$replayed" "$fuzzed"
done
