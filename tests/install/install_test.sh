#!/bin/sh
# Installs the build into a fresh folder (no system prefix) and uses it as a program that embeds the
# libraries would: a C program built with pkg-config (with and without --static) and one built with
# find_package each load a page that the installed pxtif wrote. Also checks that nothing installed names the build or source tree.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
unset LD_LIBRARY_PATH

fail() {
    echo "install test: $*" >&2
    exit 1
}

# The tree as installed.
for file in bin/pxtif include/pxtif/filter.h include/pxtif/kernel.h share/man/man1/pxtif.1 \
            lib/cmake/pxtif/pxtifConfig.cmake lib/pkgconfig/pxtif60n.pc lib/pkgconfig/pxkrn60n.pc \
            lib/pkgconfig/pxfax60n.pc; do
    [ -e "$prefix/$file" ] || fail "$file is not installed"
done
for library in pxtif60n pxkrn60n pxfax60n; do
    [ -e "$prefix/lib/lib$library.so.6" ] || fail "lib$library.so.6 is not installed"
    soname=$(readelf -d "$prefix/lib/lib$library.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
    [ "$soname" = "lib$library.so.6" ] || fail "lib$library has the SONAME '$soname'"
done
if grep -rlF -e "$build" -e "$source" "$prefix" >"$work/leaks"; then
    fail "installed files name the build or source tree: $(cat "$work/leaks")"
fi

# The installed pxtif writes the page (and finds its libraries by itself).
printf 'P5\n5 3\n255\n' >"$work/page.pgm"
printf '\000\100\200\300\377\000\100\200\300\377\000\100\200\300\377' >>"$work/page.pgm"
"$prefix/bin/pxtif" save "$work/page.pgm" -o "$work/page.tif" --compression lzw --bits 8
expected="5 x 3 pixels, 8 bits, 3 rows"

# With pkg-config.
PKG_CONFIG_PATH=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH
# The flags alone must do: no rpath or library path of our own, as the README shows it.
for static in "" --static; do
    # shellcheck disable=SC2046,SC2086
    cc -std=c99 -Wall -Wextra -Werror "$source/tests/install/load_page.c" -o "$work/load_page_pc" \
        $(pkg-config $static --cflags --libs pxtif60n)
    [ "$("$work/load_page_pc" "$work/page.tif")" = "$expected" ] ||
        fail "the pkg-config ${static:-shared} build does not load the page"
done

# With find_package.
cmake -S "$source/tests/install/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/consumer" >/dev/null
[ "$("$work/consumer/load_page" "$work/page.tif")" = "$expected" ] || fail "the find_package build does not load the page"
echo "install test: the installed tree builds and loads a page both ways"
