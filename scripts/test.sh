#!/usr/bin/env bash
# Builds both builds and runs the whole test suite under Wine inside the private test world: first on the i686 build,
# the shipped 32-bit programs, then on the x86_64 build, which keeps the code pointer-width clean. On a machine that
# cannot run 32-bit code (or with VELKARO_64BIT_ONLY=1) both are built, the whole suite runs on the x86_64 build
# alone, and a notice at the start and at the end says that the shipped programs were not run.
#   scripts/test.sh [BUILD_DIR] [extra ctest arguments...]    (BUILD_DIR-i686 holds the 32-bit build)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
build=${1:-$top/build}
shift $(($# > 0 ? 1 : 0))
source "$here/wine-arch.sh"

start=$(date +%s)
bash "$here/install-packages.sh"
runs=("$build-i686" "$build")
notice=""
if ! velkaro_runs_32bit; then
    runs=("$build")
    notice=$(velkaro_64bit_only_notice "$build-i686" "$build")
    echo "$notice"
fi

bash "$here/build.sh" "$build-i686" i686
bash "$here/build.sh" "$build" x86_64
echo "test: built in $(($(date +%s) - start)) s"

failed=()
for dir in "${runs[@]}"; do
    echo "test: running every test on $dir"
    # A hung Wine process must fail the run, never stall it: each whole run has a ceiling too.
    if ! bash "$here/whole-run.sh" "$dir" "$@"; then
        failed+=("$dir")
    fi
done
echo "test: all runs took $(($(date +%s) - start)) s"
if [ ${#failed[@]} -gt 0 ]; then
    echo "test: failures in ${failed[*]}" >&2
fi
[ -z "$notice" ] || echo "$notice"
[ ${#failed[@]} -eq 0 ]
