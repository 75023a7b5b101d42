#!/usr/bin/env bash
# The Python package as a user installs it: a virtual environment over Debian's interpreter and
# packages, the README's install line (which builds the `python` preset), the README's check on
# the sample, and the package's tests against the installed package and the same build's pxtif.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${PYTHON_PACKAGES[@]}" libtiff-tools
venv=build/python-venv
rm -rf "$venv"
/usr/bin/python3 -m venv --system-site-packages "$venv"
"$venv/bin/pip" install --quiet --no-build-isolation ./python
# The package's build also gives pxtif and make_sample, to compare with and to write the sample.
cmake --build --preset python -j "$(nproc 2>/dev/null || echo 2)" --target pxtif make_sample
build/python/bin/make_sample build/python/sample.tif
(cd build/python && "../../$venv/bin/python" -c "import pxtif; print(pxtif.imread('sample.tif').shape)")
(cd build/python && PXTIF_CONVERT="$PWD/bin/pxtif" PXTIF_CORPUS="$PWD/../../../shared/corpus" \
    "../../$venv/bin/python" -m pytest -q -p no:cacheprovider ../../python/tests)
