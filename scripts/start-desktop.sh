#!/usr/bin/env bash
# Inside the harness: checks that Wine runs with the Chinese code page, then starts Wine's desktop process with its
# output going nowhere, so that no program run later hands it an output pipe that a waiting caller would then never
# see closed (see tests/harness/desktop_keeper.cpp). Both come from BUILD_DIR's harness programs.
#   scripts/start-desktop.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$1" && pwd)
if ! VELKARO_RUN_LIMIT=60 bash "$here/wine-run.sh" "$build/tests/harness/acp_check.exe"; then
    echo "start-desktop: Wine does not run with code page 936; check the zh_CN.UTF-8 locale" >&2
    exit 1
fi
wine "$build/tests/harness/desktop_keeper.exe" </dev/null >/dev/null 2>&1 &
for _ in $(seq 1 100); do
    [ -n "$(bash "$here/desktop-pid.sh")" ] && exit 0
    sleep 0.1
done
echo "start-desktop: Wine's desktop process did not start" >&2
exit 1
