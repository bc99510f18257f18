#!/usr/bin/env bash
# The main job: builds the shipped 32-bit programs and the 64-bit build, then, inside the private test world, installs
# the shipped client into the Wine prefix and uses it against the local service as a user would (sign in, start an
# acceleration), saving screenshots into BUILD_DIR/screenshots. On a machine that cannot run 32-bit code (or with
# VELKARO_64BIT_ONLY=1) the demo uses the 64-bit programs, and a notice says so.
#   scripts/run.sh [BUILD_DIR] [SECONDS_TO_RUN]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
build=${1:-$top/build}
seconds=${2:-20}
source "$here/wine-arch.sh"

bash "$here/install-packages.sh"
programs="$build-i686"
notice=""
if ! velkaro_runs_32bit; then
    programs="$build"
    notice=$(velkaro_64bit_only_notice "$build-i686" "$build")
    echo "$notice"
fi

bash "$here/build.sh" "$build-i686" i686
bash "$here/build.sh" "$build" x86_64
echo
echo "Built:"
for dir in "$build-i686" "$build"; do
    find "$dir" \( -name 'Velkaro.exe' -o -name 'Tamsel.exe' -o -name 'skin.txt' \) -not -path '*/CMakeFiles/*' \
        -printf '  %p (%s bytes)\n' | sort
done
echo
# The demo installs and uses the shipped 32-bit programs where they can run.
status=0
timeout --signal=KILL $((seconds + 300)) bash "$here/harness.sh" "$build" bash "$here/demo.sh" "$build" "$seconds" \
    "$programs" || status=$?
[ -z "$notice" ] || echo "$notice"
exit "$status"
