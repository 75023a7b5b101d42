# Installs the Debian packages a job needs, or tells how to. Sourced by the job scripts.
#   ensure_packages pkg...   returns when all are installed; as root installs exactly the missing
#                            ones with apt-get; otherwise prints the install line and exits 1.
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    # Packages of another architecture (wine32:i386) need that architecture known to dpkg first.
    local foreign=()
    for pkg in "${missing[@]}"; do
        case "$pkg" in *:*) foreign+=("${pkg##*:}") ;; esac
    done
    if [ "$(id -u)" -eq 0 ]; then
        echo "installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        local arch updated=0
        for arch in "${foreign[@]}"; do
            if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
                dpkg --add-architecture "$arch" && updated=1
            fi
        done
        [ "$updated" -eq 0 ] || apt-get update || exit 1
        apt-get install -y "${missing[@]}" || { apt-get update && apt-get install -y "${missing[@]}"; } || exit 1
    else
        echo "missing Debian packages; install them with:"
        for arch in "${foreign[@]}"; do echo "  sudo dpkg --add-architecture $arch && sudo apt-get update"; done
        echo "  sudo apt-get install -y ${missing[*]}"
        exit 1
    fi
}

# The codec libraries the filter links (cmake/codec_libraries.cmake), as Debian's -dev packages.
CODEC_PACKAGES=(zlib1g-dev libdeflate-dev libjpeg62-turbo-dev libzstd-dev liblzma-dev libwebp-dev)
# What building the libraries and the pxtif program needs.
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libpng-dev "${CODEC_PACKAGES[@]}")
# What the whole test suite needs besides: GoogleTest, the libtiff peer and its tools, Pillow for
# writing test inputs, the 32-bit toolchain and the codec libraries' i386 forms for the x86 build,
# clang with libFuzzer's runtime for the short fuzz runs, and qemu's user-mode emulator for the x86
# tests where the kernel cannot start 32-bit programs.
TEST_PACKAGES=(googletest libgtest-dev qemu-user libtiff-dev libtiff-tools python3 python3-pil g++-multilib clang
               libclang-rt-14-dev "${CODEC_PACKAGES[@]/%/:i386}")
# What the Python package needs to build and to run its tests (Debian's own interpreter): pybind11,
# numpy, Dask with its distributed scheduler, pytest, and tifffile to compare with.
PYTHON_PACKAGES=(python3-dev python3-venv python3-pip python3-setuptools python3-build pybind11-dev python3-pybind11
                 python3-numpy python3-dask python3-distributed python3-pytest python3-tifffile python3-pil)
# What the 32-bit Windows build and its tests under wine need: zlib comes built for mingw-w64; the
# other codec libraries are built from Debian's source packages (scripts/windows_codec_libs.sh,
# with dpkg-dev to unpack them, make for libdeflate's build and nasm for libjpeg-turbo's SIMD code).
WINDOWS_PACKAGES=(g++-mingw-w64-i686-posix wine wine32:i386 libz-mingw-w64-dev dpkg-dev make nasm)
# What the benchmark programs need besides libtiff: Google Benchmark for the LZW decoder benchmark.
BENCH_PACKAGES=(libbenchmark-dev)

# Run rather than sourced, `scripts/packages.sh python` installs what the Python package needs.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    case "${1:-}" in
        python) ensure_packages "${BUILD_PACKAGES[@]}" "${PYTHON_PACKAGES[@]}" ;;
        *) echo "usage: scripts/packages.sh python" >&2; exit 2 ;;
    esac
fi
