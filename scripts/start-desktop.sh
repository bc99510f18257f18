#!/usr/bin/env bash
# Inside the harness: starts Wine's desktop process with its output going nowhere, then checks that Wine runs with the
# Chinese code page. The desktop comes first: the first program of a Wine session also starts Wine's own services,
# and they, like the desktop, keep the output that program was given; given nowhere, no waiting caller is handed a
# pipe that it would never see closed (see tests/harness/desktop_keeper.cpp). Both come from BUILD_DIR's harness
# programs.
#   scripts/start-desktop.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$1" && pwd)
wine "$build/tests/harness/desktop_keeper.exe" </dev/null >/dev/null 2>&1 &
started=""
for _ in $(seq 1 100); do
    [ -n "$(bash "$here/desktop-pid.sh")" ] && { started=1; break; }
    sleep 0.1
done
if [ -z "$started" ]; then
    echo "start-desktop: Wine's desktop process did not start" >&2
    exit 1
fi
if ! VELKARO_RUN_LIMIT=60 bash "$here/wine-run.sh" "$build/tests/harness/acp_check.exe"; then
    echo "start-desktop: Wine does not run with code page 936; check the zh_CN.UTF-8 locale" >&2
    exit 1
fi
