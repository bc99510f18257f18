#!/usr/bin/env bash
# Inside the harness: checks the code page, starts the local service, then runs CTest with Wine as the emulator.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$1" && pwd)
shift
bash "$here/start-desktop.sh" "$build"
state="$build/devservice-state"
bash "$here/devservice.sh" start "$state" --reset
trap 'bash "$here/devservice.sh" stop "$state"' EXIT
cd "$build"
# A test program that times out runs once more (the first run's output stays in the log): once, after all of its
# tests had passed, the x86_64 engine tests did not end under Wine and could not be made to hang again.
ctest --output-on-failure --timeout 600 --repeat after-timeout:2 -j "$(nproc)" "$@"
