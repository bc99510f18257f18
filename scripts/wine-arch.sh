# Sourced by the scripts that run Windows programs: whether this machine can run the shipped 32-bit programs, and
# what to say when it cannot.
#
# Some kernels refuse 32-bit code altogether (built without IA32 emulation, or started with ia32_emulation=0): Wine's
# 32-bit loader then fails with "Exec format error" and only the 64-bit build can run. Setting VELKARO_64BIT_ONLY=1
# takes that path on any machine, so it can be tried where 32-bit code does run.

velkaro_wine32_loader=/usr/lib/wine/wine # from wine32:i386

# Succeeds when Wine's 32-bit loader (LOADER, by default the installed one) starts and runs on this machine and the
# 64-bit-only path was not asked for.
velkaro_runs_32bit() {
    local loader=${1:-$velkaro_wine32_loader}
    [ "${VELKARO_64BIT_ONLY:-0}" != 1 ] || return 1
    [ -x "$loader" ] || return 1
    "$loader" --version >/dev/null 2>&1
}

# The build folder's target processor (i686 or x86_64), from the toolchain file its CMake cache names.
velkaro_build_arch() {
    sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=.*toolchain-\(.*\)-mingw\.cmake$/\1/p' "$1/CMakeCache.txt" 2>/dev/null
}

# The plain notice for a run that could not use the shipped 32-bit programs. SHIPPED names their build folder and
# RAN the 64-bit one that was used instead.
velkaro_64bit_only_notice() {
    local shipped=$1 ran=$2 why
    if [ "${VELKARO_64BIT_ONLY:-0}" = 1 ] && VELKARO_64BIT_ONLY=0 velkaro_runs_32bit; then
        why="VELKARO_64BIT_ONLY=1 asks for the 64-bit-only path"
    else
        why="this machine cannot run 32-bit code: Wine's 32-bit loader $velkaro_wine32_loader does not start"
    fi
    cat <<NOTICE
========================================================================================================================
NOTICE: $why.
The shipped 32-bit programs ($shipped) were built but NOT run; everything ran on the 64-bit build ($ran) instead.
To run the shipped programs, use a machine whose kernel runs 32-bit code (built with CONFIG_IA32_EMULATION and not
started with ia32_emulation=0), with VELKARO_64BIT_ONLY unset.
========================================================================================================================
NOTICE
}
