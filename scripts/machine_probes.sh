# What this machine can run, for the presets whose programs are not x86_64 Linux ones. Sourced by
# scripts/test.sh. Some kernels are built without 32-bit x86 support: there a -m32 program fails with
# "Exec format error", wine's 32-bit loader cannot start, and the x86 tests run under qemu's user-mode
# emulator instead.

# Succeeds when a 32-bit x86 Linux program starts on this machine (natively or through binfmt_misc).
runs_i386_programs() {
    local dir status
    dir=$(mktemp -d)
    printf 'int main(void) { return 0; }\n' >"$dir/probe.c"
    status=1
    if gcc -m32 "$dir/probe.c" -o "$dir/probe" 2>/dev/null && "$dir/probe" 2>/dev/null; then status=0; fi
    rm -rf "$dir"
    return $status
}

# Succeeds when wine runs a 32-bit Windows console program and hands back its exit status.
runs_win32_programs() {
    runs_i386_programs || return 1
    local dir status
    dir=$(mktemp -d)
    printf 'int main(void) { return 7; }\n' >"$dir/probe.c"
    status=1
    if i686-w64-mingw32-gcc "$dir/probe.c" -o "$dir/probe.exe" 2>/dev/null; then
        WINEPREFIX="$dir/prefix" WINEDEBUG=-all timeout 180 wine "$dir/probe.exe" >/dev/null 2>&1
        [ $? -ne 7 ] || status=0
        WINEPREFIX="$dir/prefix" wineserver -k >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    return $status
}
