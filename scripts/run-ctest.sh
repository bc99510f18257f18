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
# No test runs twice: a test that times out fails the run (scripts/wine-run.sh logs the stacks of a hung program).
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
