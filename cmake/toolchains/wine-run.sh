#!/bin/sh
# Runs a Windows program of the cross build under wine, quietly and in a wine prefix of the build's
# own (made on first use), so that no user's prefix is touched and CI needs none.
: "${WINEDEBUG:=-all}"
export WINEDEBUG
if [ -z "${WINEPREFIX:-}" ]; then
    WINEPREFIX="$(cd "$(dirname "$0")/../.." && pwd)/build/wineprefix"
fi
export WINEPREFIX
mkdir -p "$WINEPREFIX"
exec wine "$@"
