#!/usr/bin/env bash
# The main job: builds the shipped 32-bit programs and the 64-bit build that runs here, and says what was built.
#   scripts/run.sh [BUILD_DIR]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
build=${1:-$top/build}

bash "$here/build.sh" "$build-i686" i686
bash "$here/build.sh" "$build" x86_64
echo
echo "Built:"
for dir in "$build-i686" "$build"; do
    find "$dir" -name '*.exe' -not -path '*/googletest/*' -not -path '*/CMakeFiles/*' -printf '  %p (%s bytes)\n' | sort
    find "$dir" \( -name '*.a' -o -name '*.dll' \) -not -path '*/googletest/*' -not -path '*/CMakeFiles/*' \
        -printf '  %p (%s bytes)\n' | sort
done
