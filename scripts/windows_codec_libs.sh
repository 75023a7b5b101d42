#!/usr/bin/env bash
# The codec libraries that PXTIF60N.dll links statically, built for i686-w64-mingw32 from Debian's
# source packages of the very versions installed for Linux (the -dev packages of scripts/packages.sh),
# so that both platforms decode with the same code. zlib is Debian's libz-mingw-w64-dev and is not
# built here.
#
# Each library lands in a folder of a cache outside the clone, named for its source package, its
# Debian version and the cross compiler's Debian version:
#   ${PXTIF_CODEC_CACHE:-/var/cache/pxtif-codecs}/<compiler>/<source>-<version>-r<recipe>/{include,lib}
# and is rebuilt only when one of those changes (or its recipe below, by its number). Prints the
# folders ';'-separated, for -DPXTIF_CODEC_PREFIX_PATH; everything else goes to stderr.
#
# A build needs root: it adds deb-src entries for the Debian archive that apt is configured with
# (if none is there), and apt-get source fetches the files, each checked against the archive's
# signed index as apt checks what it installs. With every library in the cache it needs neither
# root nor the network.
#   windows_codec_libs.sh [-j JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
clone=$PWD

jobs=6
if [ "${1:-}" = -j ] && [ -n "${2:-}" ]; then
    jobs=$2
fi

host=i686-w64-mingw32
cache=${PXTIF_CODEC_CACHE:-/var/cache/pxtif-codecs}
toolchain=$clone/cmake/toolchains/$host.cmake

say() { echo "windows codec libraries: $*" >&2; }
fail() {
    say "$*"
    exit 1
}

# The Debian version of an installed package's source, of the build machine's architecture.
source_version() {
    dpkg-query -W -f='${source:Version}' "$1:$(dpkg --print-architecture)" 2>/dev/null ||
        fail "$1 is not installed (scripts/packages.sh installs it)"
}

compiler_version=$(dpkg-query -W -f='${Version}' gcc-mingw-w64-i686-posix 2>/dev/null) ||
    fail "gcc-mingw-w64-i686-posix is not installed (scripts/packages.sh installs it)"
cache_root=$cache/$host-gcc-${compiler_version//:/_}

# source package, the Linux -dev package whose version it must have, the recipe's number (raised
# whenever its build function changes what it makes).
libraries=(
    "libjpeg-turbo libjpeg62-turbo-dev 1"
    "libzstd libzstd-dev 1"
    "xz-utils liblzma-dev 1"
    "libwebp libwebp-dev 1"
    "libdeflate libdeflate-dev 1"
)

# Runs one step of a build: its output goes to the build's log, shown only when the step fails.
step() {
    local log=$1
    shift
    "$@" >>"$log" 2>&1 || { cat "$log" >&2; return 1; }
}

# Copies files into a folder of the prefix.
install_into() {
    local folder=$1
    shift
    mkdir -p "$folder"
    cp "$@" "$folder/"
}

# Configures a CMake project with the project's own toolchain and builds one target of it.
cmake_target() {
    local src=$1 build=$2 prefix=$3 target=$4
    shift 4
    step "$build.log" cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
         -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib "$@"
    step "$build.log" cmake --build "$build" -j "$jobs" --target "$target"
}

# SIMD through nasm, as Debian builds it for x86: without it decoding runs at half the speed.
# REQUIRE_SIMD makes a missing nasm fail the build instead of a slow library. Only the libjpeg API.
build_libjpeg_turbo() {
    local src=$1 build=$2 prefix=$3
    cmake_target "$src" "$build" "$prefix" jpeg-static -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
                 -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
    install_into "$prefix/lib" "$build/libjpeg.a"
    install_into "$prefix/include" "$build/jconfig.h" "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h"
}

# Legacy frames as Debian's; the library only decodes here, so without its compression threads.
build_libzstd() {
    local src=$1 build=$2 prefix=$3
    cmake_target "$src/build/cmake" "$build" "$prefix" libzstd_static -DZSTD_BUILD_SHARED=OFF \
                 -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF \
                 -DZSTD_LEGACY_SUPPORT=ON -DZSTD_MULTITHREAD_SUPPORT=OFF
    install_into "$prefix/lib" "$build/lib/libzstd.a"
    install_into "$prefix/include" "$src/lib/zstd.h" "$src/lib/zstd_errors.h" "$src/lib/zdict.h"
}

# Only liblzma: the xz programs are left unbuilt.
build_xz_utils() {
    local src=$1 build=$2 prefix=$3
    cmake_target "$src" "$build" "$prefix" liblzma -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF
    step "$build.log" cmake --install "$build" --component liblzma_Development
}

# The libraries without the programs and extras; SIMD through intrinsics, as on Linux.
build_libwebp() {
    local src=$1 build=$2 prefix=$3
    local off=()
    local tool
    for tool in ANIM_UTILS CWEBP DWEBP GIF2WEBP IMG2WEBP VWEBP WEBPINFO WEBPMUX EXTRAS LIBWEBPMUX; do
        off+=("-DWEBP_BUILD_$tool=OFF")
    done
    cmake_target "$src" "$build" "$prefix" webp -DBUILD_SHARED_LIBS=OFF "${off[@]}"
    install_into "$prefix/lib" "$build/libwebp.a"
    install_into "$prefix/include/webp" "$src/src/webp/decode.h" "$src/src/webp/encode.h" "$src/src/webp/types.h"
}

# Its own Makefile, which names the mingw archive libdeflatestatic.lib; installed as libdeflate.a.
build_libdeflate() {
    local src=$1 build=$2 prefix=$3
    step "$build.log" make -C "$src" -j "$jobs" CC="$host-gcc-posix" AR="$host-ar" libdeflatestatic.lib
    install_into "$prefix/include" "$src/libdeflate.h"
    mkdir -p "$prefix/lib"
    cp "$src/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
}

# deb-src twins of the deb entries for Debian's archive, unless some deb-src entry exists already.
ensure_deb_src() {
    local sources=/etc/apt/sources.list.d/pxtif-deb-src
    if grep -qsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list \
            /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; then
        return 0
    fi
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -e "$file" ] || continue
        awk '
            function flush() {
                if (n > 0 && types ~ /(^|[ \t])deb([ \t]|$)/ && uris ~ /debian/ && enabled != "no") {
                    if (printed) print ""
                    for (i = 1; i <= n; i++) print lines[i]
                    printed = 1
                }
                n = 0; types = ""; uris = ""; enabled = ""
            }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            {
                line = $0
                key = tolower($1)
                if (key == "types:") { types = substr(line, index(line, ":") + 1); line = "Types: deb-src" }
                else if (key == "uris:") uris = line
                else if (key == "enabled:") enabled = tolower($2)
                lines[++n] = line
            }
            END { flush() }' "$file"
    done >"$sources.sources"
    sed -nE 's/^[[:space:]]*deb([[:space:]].*debian.*)$/deb-src\1/p' /etc/apt/sources.list \
        /etc/apt/sources.list.d/*.list 2>/dev/null >"$sources.list" || true
    local made
    for made in "$sources.sources" "$sources.list"; do
        [ -s "$made" ] || rm -f "$made"
    done
    [ -e "$sources.sources" ] || [ -e "$sources.list" ] ||
        fail "apt names no Debian archive to take deb-src entries from"
    say "added deb-src entries: $(ls "$sources".*)"
    apt-get update >&2 || fail "apt-get update failed"
}

# Fetches and unpacks source package $1 at version $2 into folder $3 (apt's checks, never skipped).
fetch_source() {
    local package=$1 version=$2 into=$3
    (cd "$into" && apt-get source -q "$package=$version" >"$into/fetch.log" 2>&1) && return 0
    # Versions newer than the last apt-get update are not known yet.
    apt-get update >&2 || fail "apt-get update failed"
    (cd "$into" && apt-get source -q "$package=$version" >"$into/fetch.log" 2>&1) ||
        { cat "$into/fetch.log" >&2
          fail "apt-get source $package=$version failed; if the archive has moved on, upgrade the Linux package first"; }
}

prefixes=()
missing=()
for entry in "${libraries[@]}"; do
    read -r package dev recipe <<<"$entry"
    version=$(source_version "$dev")
    folder=$cache_root/$package-${version//:/_}-r$recipe
    prefixes+=("$folder")
    [ -d "$folder" ] || missing+=("$package $version $folder")
done

if [ ${#missing[@]} -gt 0 ]; then
    [ "$(id -u)" -eq 0 ] || fail "not built yet: ${missing[*]%% *}; run as root: sudo scripts/windows_codec_libs.sh"
    mkdir -p "$cache_root"
    # One build at a time; a second caller waits, then finds the libraries the first one built.
    exec 9>"$cache_root/.lock"
    flock 9
    ensure_deb_src
    for item in "${missing[@]}"; do
        read -r package version folder <<<"$item"
        [ -d "$folder" ] && continue
        say "building $package $version"
        started=$SECONDS
        work=$(mktemp -d "$cache_root/.build-$package.XXXXXX")
        trap 'rm -rf "$work"' EXIT
        # apt fetches as its own user where that user may write.
        chown _apt "$work" 2>/dev/null || true
        fetch_source "$package" "$version" "$work"
        fetched=$SECONDS
        src=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
        mkdir -p "$work/build" "$work/prefix"
        # Not in a condition, so that any failing step ends the script.
        "build_${package//-/_}" "$src" "$work/build" "$work/prefix"
        # Into place whole, so that a folder that exists is a finished build.
        mv "$work/prefix" "$folder"
        rm -rf "$work"
        say "$package $version fetched in $((fetched - started)) s, built in $((SECONDS - fetched)) s: $folder"
    done
fi

(IFS=';'; echo "${prefixes[*]}")
