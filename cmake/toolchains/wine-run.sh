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
# The prefix is made by one process, to the end: test programs started in parallel (the build
# lists each one's tests) would otherwise each begin making it, and one may find the server that
# another started already gone.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            wineboot -i >/dev/null 2>&1
            wineserver -w
        fi
    ) 9>"$WINEPREFIX.lock"
fi
# A server that stays a while after its last program, so that a program starting as another ends
# does not meet a server on its way out. One already running stays; its output goes nowhere, so
# that it never holds a caller's pipe open.
wineserver -p30 >/dev/null 2>&1 </dev/null || true
exec wine "$@"
