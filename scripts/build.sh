#!/usr/bin/env bash
# Installs what the build needs, builds the dependencies (cached) and builds the programs.
#   scripts/build.sh [BUILD_DIR] [x86_64|i686]
# x86_64 (default) also builds the tests: it is the build that runs under Wine here.
# i686 builds the shipped 32-bit programs only.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
build=${1:-$top/build}
arch=${2:-x86_64}
tests=ON
[ "$arch" = x86_64 ] || tests=OFF

bash "$here/install-packages.sh"
deps=$(bash "$here/build-deps.sh" "$arch")

cmake -S "$top" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-$arch-mingw.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DVELKARO_BUILD_TESTS=$tests \
    -DVELKARO_DEPS_DIR="$deps" >/dev/null
cmake --build "$build" -j "$(nproc)"
