#!/usr/bin/env bash
# Installs what the build needs, builds the dependencies (cached) and builds the programs.
#   scripts/build.sh [BUILD_DIR] [x86_64|i686]
# Both builds carry the tests: i686 is what users get, x86_64 keeps the code pointer-width clean.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
build=${1:-$top/build}
arch=${2:-x86_64}

bash "$here/install-packages.sh"
deps=$(bash "$here/build-deps.sh" "$arch")

cmake -S "$top" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-$arch-mingw.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DVELKARO_BUILD_TESTS=ON \
    -DVELKARO_DEPS_DIR="$deps" >/dev/null
cmake --build "$build" -j "$(nproc)"
