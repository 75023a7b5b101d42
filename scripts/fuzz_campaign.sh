#!/usr/bin/env bash
# A fuzz campaign, not part of CI: builds the fuzz preset (clang, libFuzzer, ASan + UBSan) and runs
# each chosen target with WORKERS libFuzzer workers (fork mode: the workers share one corpus, and
# a find does not stop the others) until RUNS executions or SECONDS have passed, on a scratch
# corpus under OUT seeded from fuzz/seeds/<target> (and for read and save the corpus's real and
# damaged files), with the dictionary. Prints and appends to OUT/summary.txt one line a target:
# executions, wall and CPU time, executions a second a worker and a CPU second, coverage (cov, ft),
# corpus size, and the crash, leak, timeout and out-of-memory files found (under OUT/<target>/finds;
# each one belongs under tests/regress/<symptom>/ once its fault is fixed).
#
#   scripts/fuzz_campaign.sh [--target NAME]... [--workers N] [--runs R] [--time SECONDS]
#                            [--max-len BYTES] [--out DIR] [--corpus DIR] [--no-build]
#     --target   read, save, roundtrip, packbits, lzw, mh or fax; repeatable (default: all, in turn)
#     --workers  workers a target (default 2)
#     --runs     executions a target (default: none, only the time limit)
#     --time     seconds a target at most (default: none with --runs, else 300)
#     --max-len  the longest input (default: libFuzzer's, the longest seed; the corpus's
#                photographs make that some 600 KB, and inputs that long run several times slower)
#     --out      campaign folder (default build/fuzz/campaign); a second campaign there goes on
#                from the corpus the first one grew
#     --corpus   the real and damaged files (default ../shared/corpus)
#
# In the background, e.g.:
#   nohup scripts/fuzz_campaign.sh --target fuzz_read --workers 8 --runs 10000000 >campaign.log 2>&1 &
#   ... then read build/fuzz/campaign/summary.txt
set -euo pipefail
cd "$(dirname "$0")/.."

targets=()
workers=2
runs=-1
seconds=
max_len=0
out=build/fuzz/campaign
corpus=../shared/corpus
build=1
while [ $# -gt 0 ]; do
    case "$1" in
        --target) targets+=("${2#fuzz_}"); shift 2 ;;
        --workers) workers=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --time) seconds=$2; shift 2 ;;
        --max-len) max_len=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        --corpus) corpus=$2; shift 2 ;;
        --no-build) build=0; shift ;;
        -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
    esac
done
[ ${#targets[@]} -gt 0 ] || targets=(read save roundtrip packbits lzw mh fax)
if [ -z "$seconds" ]; then
    if [ "$runs" -gt 0 ]; then seconds=0; else seconds=300; fi
fi
[ "$runs" -gt 0 ] || [ "$seconds" -gt 0 ] || { echo "give --runs or --time" >&2; exit 2; }

if [ "$build" -eq 1 ]; then
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz -j "$(( $(nproc) < 6 ? $(nproc) : 6 ))"
fi
mkdir -p "$out"
summary=$out/summary.txt
[ -s "$summary" ] || printf '%s\n' "# target workers executions wall_s cpu_s exec/s/worker exec/cpu_s cov ft corpus oom/timeout/crash finds" >"$summary"

for target in "${targets[@]}"; do
    program=build/fuzz/bin/fuzz_$target
    [ -x "$program" ] || { echo "no $program" >&2; exit 2; }
    [ -d "fuzz/seeds/$target" ] || { echo "no seeds for $target" >&2; exit 2; }
    work=$out/$target
    mkdir -p "$work/corpus" "$work/finds"
    seeds=("fuzz/seeds/$target")
    if [ "$target" = read ] || [ "$target" = save ]; then
        for folder in "$corpus/real" "$corpus/malformed"; do [ -d "$folder" ] && seeds+=("$folder"); done
    fi
    limits=()
    [ "$runs" -gt 0 ] && limits+=(-runs="$runs")
    [ "$seconds" -gt 0 ] && limits+=(-max_total_time="$seconds")
    [ "$max_len" -gt 0 ] && limits+=(-max_len="$max_len")
    log=$work/fuzz-$(date -u +%Y%m%dT%H%M%S).log
    started=$work/.started
    touch "$started"
    echo "fuzz_$target: $workers workers, ${limits[*]}; log $log"
    TIMEFORMAT='%R %U %S'
    # The times of the fork server and every worker it waited for.
    times=$( { time "$program" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        "${limits[@]}" -timeout=10 -rss_limit_mb=2048 -dict=fuzz/tiff.dict \
        -artifact_prefix="$work/finds/" "$work/corpus" "${seeds[@]}" >"$log" 2>&1 || true; } 2>&1 )
    read -r wall user system <<<"$times"
    # The fork server's last status line: "#RUNS: cov: C ft: F corp: N exec/s E oom/timeout/crash: a/b/c ..."
    status=$(grep -E '^#[0-9]+: cov:' "$log" | tail -n 1 || true)
    executed=$(sed -n 's/^INFO: fuzzed for \([0-9]*\) iterations.*/\1/p' "$log" | tail -n 1)
    [ -n "$executed" ] || executed=$(sed -E -n 's/^#([0-9]+):.*/\1/p' <<<"$status")
    [ -n "$executed" ] || executed=0
    field() { sed -E -n "s|.* $1:? ([^ ]+).*|\1|p" <<<"$status"; }
    # The finds of this run: a folder used before keeps those of earlier runs.
    finds=$(find "$work/finds" -type f -newer "$started" \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
    line=$(awk -v t="fuzz_$target" -v w="$workers" -v n="$executed" -v wall="$wall" -v u="$user" -v s="$system" \
        -v cov="$(field cov)" -v ft="$(field ft)" -v corp="$(field corp)" -v faults="$(field 'oom/timeout/crash')" \
        -v found="$(wc -w <<<"$finds")" 'BEGIN {
            cpu = u + s
            printf "%s %d %d %.0f %.0f %.0f %.0f %s %s %s %s %d", t, w, n, wall, cpu, \
                (wall > 0 ? n / wall / w : 0), (cpu > 0 ? n / cpu : 0), cov, ft, corp, faults, found }')
    echo "$line" >>"$summary"
    echo "  executions $executed, wall ${wall}s, CPU $(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')s; $line"
    if [ -n "$finds" ]; then
        echo "  finds (each belongs under tests/regress/<symptom>/ with its fix):"
        sed 's/^/    /' <<<"$finds"
    fi
done
echo "summary: $summary"
