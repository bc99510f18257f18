#!/usr/bin/env bash
# Checks of the 32-bit check and of the 64-bit-only test world.
#   wine_arch_test.sh check
#       the check says "cannot" for a 32-bit loader the kernel refuses, a missing one, or when VELKARO_64BIT_ONLY=1
#       asks for it, and "can" for a loader that starts
#   wine_arch_test.sh world BUILD_DIR WORLD_DIR
#       with VELKARO_64BIT_ONLY=1 a harness of its own (under WORLD_DIR) hides the 32-bit loader, `wine` starts the
#       64-bit one, and a 64-bit test program of BUILD_DIR runs in it, whatever WINE* variables the caller had set
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scripts="$here/../../scripts"
source "$scripts/wine-arch.sh"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

check() {
    local dir
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' RETURN
    # An ELF header for i386 with no program headers: every kernel refuses to execute it ("Exec format error"), as
    # a kernel without 32-bit support refuses the real loader.
    printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000\002\000\003\000\001\000\000\000' >"$dir/refused"
    head -c 40 /dev/zero >>"$dir/refused"
    printf '#!/bin/sh\necho wine-8.0\n' >"$dir/starts"
    chmod +x "$dir/refused" "$dir/starts"

    (
        unset VELKARO_64BIT_ONLY
        ! velkaro_runs_32bit "$dir/refused" || fail "a loader the kernel refuses counts as one that runs"
        ! velkaro_runs_32bit "$dir/missing" || fail "a missing loader counts as one that runs"
        velkaro_runs_32bit "$dir/starts" || fail "a loader that starts counts as one that does not"
        VELKARO_64BIT_ONLY=1
        ! velkaro_runs_32bit "$dir/starts" || fail "VELKARO_64BIT_ONLY=1 does not take the 64-bit-only path"
    )
    velkaro_64bit_only_notice shipped ran | grep -q 'built but NOT run' || fail "the notice does not say so"
    # The bench refuses a 32-bit build where it cannot run: it must tell one from the cache of its build folder.
    echo "CMAKE_TOOLCHAIN_FILE:UNINITIALIZED=/src/cmake/toolchain-i686-mingw.cmake" >"$dir/CMakeCache.txt"
    [ "$(velkaro_build_arch "$dir")" = i686 ] || fail "a build folder's processor reads as '$(velkaro_build_arch "$dir")'"
    echo "check: passed"
}

# Inside the world's harness: the 32-bit loader is out of reach, and 64-bit programs (the test programs, and the desktop
# process they start) run under the 64-bit loader.
inside() {
    local build=$1 pid exe
    [ "${VELKARO_64BIT_ONLY:-}" = 1 ] || fail "the harness did not pass the 64-bit-only path on"
    ! "$velkaro_wine32_loader" --version >/dev/null 2>&1 || fail "the 32-bit loader still starts in the harness"
    # The desktop holder and the code page check, both 64-bit test programs, as every test run starts them.
    bash "$scripts/start-desktop.sh" "$build" || fail "64-bit test programs did not run in the harness"
    pid=$(bash "$scripts/desktop-pid.sh")
    [ -n "$pid" ] || fail "Wine's desktop process did not start"
    exe=$(readlink "/proc/$pid/exe")
    tr '\0' '\n' <"/proc/$pid/environ" | grep -qx 'WINELOADER=/usr/lib/wine/wine64' ||
        fail "wine did not start the 64-bit loader (WINELOADER of the program: $(tr '\0' '\n' <"/proc/$pid/environ" |
            grep WINELOADER || echo none))"
    case "$exe" in
        */wine64*) ;;
        *) fail "the program runs in $exe, not in the 64-bit loader" ;;
    esac
    echo "world: passed ($exe)"
}

case "${1:-}" in
    check) check ;;
    world)
        # The world's own harness, whatever path the harness around this test took, called from an environment
        # whose Wine settings would break it: the harness must use its own.
        env -u VELKARO_IN_NAMESPACE VELKARO_64BIT_ONLY=1 \
            WINEARCH=win32 WINELOADER=/bin/false WINESERVER=/bin/false WINEDLLPATH=/nonexistent \
            bash "$scripts/harness.sh" "$3" bash "$0" inside "$2"
        ;;
    inside) inside "$2" ;;
    *) fail "usage: $0 check | world BUILD_DIR WORLD_DIR" ;;
esac
