#!/usr/bin/env bash
# The whole test suite: release build, the ASan + UBSan build, the TSan build, the 32-bit x86
# build of the libraries with their unit tests, the 32-bit Windows DLLs with their tests under wine
# (after release, whose results they are compared with), the build of the benchmark programs
# (bench: built so that they keep compiling, and bench/compare --quick run for its checks that both
# sides give the same pixels and bytes, never for its times), a short run of every fuzz target, and
# the Python package installed as the README says, with its tests (python). The release, ASan and
# debug builds also build the Python package and run its tests among theirs.
# Pass preset names to run only those (release asan tsan x86 win32 bench fuzz python debug).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/machine_probes.sh
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(release asan tsan x86 win32 bench fuzz python)
packages=("${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}")
[[ " ${presets[*]} " != *" win32 "* ]] || packages+=("${WINDOWS_PACKAGES[@]}")
[[ " ${presets[*]} " != *" bench "* ]] || packages+=("${BENCH_PACKAGES[@]}")
[[ ! " ${presets[*]} " =~ " "(release|asan|debug|python)" " ]] || packages+=("${PYTHON_PACKAGES[@]}")
ensure_packages "${packages[@]}"
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8

if [ ! -d ../shared/corpus ]; then
    echo "note: ../shared/corpus is absent; the corpus tests will be reported as skipped"
fi

# Each build is configured with its tests, whatever an earlier configuration (scripts/demo.sh builds
# release without them) left in its cache, and a run that finds no test fails.
for preset in "${presets[@]}"; do
    echo "=== $preset ==="
    # Benchmarks are timed by hand on a quiet machine, not by ctest: that build has no tests.
    if [ "$preset" = bench ]; then
        cmake --preset bench >/dev/null
        cmake --build --preset bench -j "$jobs"
        # The quick comparison for its checks alone: it fails when the two sides give different
        # pixels or bytes. Its times, taken on a busy machine, are not looked at.
        compare_log=build/bench/compare-quick.log
        build/bench/bench/compare --quick >"$compare_log" 2>&1 || { cat "$compare_log"; exit 1; }
        continue
    fi
    if [ "$preset" = fuzz ]; then
        scripts/fuzz_smoke.sh
        continue
    fi
    if [ "$preset" = python ]; then
        scripts/python_test.sh
        continue
    fi
    configure=()
    case "$preset" in release|asan|debug) configure=(-DPXTIF_WITH_PYTHON=ON) ;; esac
    # The DLL links codec libraries built from Debian's sources, cached outside the clone.
    [ "$preset" != win32 ] || configure=(-DPXTIF_CODEC_PREFIX_PATH="$(scripts/windows_codec_libs.sh -j 6)")
    # Where the kernel cannot start 32-bit programs, the x86 tests run under qemu; the Windows tests
    # cannot run at all (wine's 32-bit loader is such a program), so their programs are built, their
    # tests listed at test time rather than at build time, and not run.
    run_tests=1
    exclude=()
    if [ "$preset" = x86 ] && ! runs_i386_programs; then
        echo "note: this machine cannot start 32-bit x86 programs; the x86 tests run under qemu-i386"
        configure+=(-DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v qemu-i386);-L;/")
        # Emulated, the replays of the huge regression inputs take minutes each; they run natively
        # in the release, ASan and TSan builds.
        echo "note: SKIPPED under emulation: the x86 replays of the regression inputs (Files/Replay.*)"
        exclude=(-E '^Files/Replay\.')
    fi
    if [ "$preset" = win32 ] && ! runs_win32_programs; then
        echo "note: SKIPPED: this machine cannot run 32-bit Windows programs under wine (its kernel"
        echo "      cannot start 32-bit x86 programs); the Windows DLLs and test programs are built, not run"
        configure+=(-DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST)
        run_tests=0
    fi
    cmake --preset "$preset" -DPXTIF_WITH_TESTS=ON "${configure[@]}" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    [ "$run_tests" -eq 1 ] || continue
    retry=()
    # Under a loaded machine wine's server now and then drops a client ("wine client error:
    # recvmsg: Connection reset by peer") and the program dies outside its own code; such a test is
    # run once more. A test that fails twice fails the run.
    [ "$preset" != win32 ] || retry=(--repeat until-pass:2)
    ctest --preset "$preset" -j "$jobs" --timeout 600 --no-tests=error "${retry[@]}" "${exclude[@]}"
done
