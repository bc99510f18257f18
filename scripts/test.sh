#!/usr/bin/env bash
# Builds the shipped 32-bit programs and the 64-bit test build, then runs every test under Wine
# inside the private test world.
#   scripts/test.sh [BUILD_DIR] [extra ctest arguments...]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
build=${1:-$top/build}
shift $(($# > 0 ? 1 : 0))

start=$(date +%s)
bash "$here/build.sh" "$build-i686" i686
bash "$here/build.sh" "$build" x86_64
echo "test: built in $(($(date +%s) - start)) s"
# A hung Wine process must fail the run, never stall it: the whole run has a ceiling too.
timeout --signal=KILL 3000 bash "$here/harness.sh" "$build" bash "$here/run-ctest.sh" "$build" "$@"
