#!/usr/bin/env bash
# Builds both builds and runs the whole test suite on each under Wine inside the private test world: first the
# i686 build, the shipped 32-bit programs, then the x86_64 build, which keeps the code pointer-width clean.
#   scripts/test.sh [BUILD_DIR] [extra ctest arguments...]    (BUILD_DIR-i686 holds the 32-bit build)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
build=${1:-$top/build}
shift $(($# > 0 ? 1 : 0))

start=$(date +%s)
bash "$here/build.sh" "$build-i686" i686
bash "$here/build.sh" "$build" x86_64
echo "test: built in $(($(date +%s) - start)) s"
bash "$here/require-32bit.sh"

failed=()
for dir in "$build-i686" "$build"; do
    echo "test: running every test on $dir"
    # A hung Wine process must fail the run, never stall it: each whole run has a ceiling too.
    if ! timeout --signal=KILL 3000 bash "$here/harness.sh" "$dir" bash "$here/run-ctest.sh" "$dir" "$@"; then
        failed+=("$dir")
    fi
done
echo "test: all runs took $(($(date +%s) - start)) s"
if [ ${#failed[@]} -gt 0 ]; then
    echo "test: failures in ${failed[*]}" >&2
    exit 1
fi
