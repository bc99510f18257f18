#!/usr/bin/env bash
# Inside the harness: checks the code page, starts the local service, then runs CTest with Wine as the emulator.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$1" && pwd)
shift
if ! VELKARO_RUN_LIMIT=60 bash "$here/wine-run.sh" "$build/tests/harness/acp_check.exe"; then
    echo "run-ctest: Wine does not run with code page 936; check the zh_CN.UTF-8 locale" >&2
    exit 1
fi
# WINE: the desktop process must not inherit a test's output pipe (see desktop_keeper.cpp).
wine "$build/tests/harness/desktop_keeper.exe" </dev/null >/dev/null 2>&1 &
for _ in $(seq 1 100); do
    pgrep -f 'explorer.exe' >/dev/null && break
    sleep 0.1
done
state="$build/devservice-state"
bash "$here/devservice.sh" start "$state" --reset
trap 'bash "$here/devservice.sh" stop "$state"' EXIT
cd "$build"
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
