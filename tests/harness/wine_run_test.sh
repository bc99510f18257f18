#!/usr/bin/env bash
# The time limit of scripts/wine-run.sh reaches the program itself where `wine` starts it as a second process and
# waits for it (here through `start /wait`, as Wine's 32-bit loader does for a 64-bit program): its stacks are
# written, it is ended, and the run fails.
#   wine_run_test.sh BUILD_DIR WORLD_DIR
# Run in a world of its own (WORLD_DIR): past the limit, winedbg attaches to every Wine process of the prefix.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scripts="$here/../../scripts"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

inside() {
    local build=$1 world=$2 probe out status left
    bash "$scripts/start-desktop.sh" "$build"
    # A name that no other program of the world has.
    probe="$world/velkaro-limit-probe.exe"
    cp "$build/tests/foundation/velkaro_sleeper.exe" "$probe"
    out="$world/wine-run.out"
    set +e
    VELKARO_RUN_LIMIT=5 bash "$scripts/wine-run.sh" start /wait "$(winepath -w "$probe")" 120000 >"$out" 2>&1
    status=$?
    set -e
    left=$(pgrep -f 'velkaro-limit-probe\.exe 120000' | while read -r pid; do
        [ "$(readlink "/proc/$pid/ns/mnt")" != "$(readlink /proc/self/ns/mnt)" ] || echo "$pid"
    done || true)
    [ "$status" -ne 0 ] || fail "a program past its limit passed its run"
    grep -q 'did not end within 5 s' "$out" || fail "the limit was not reported: $(cat "$out")"
    grep -qE '^wine-run: process [0-9]+ \(Z:.*velkaro-limit-probe\.exe 120000' "$out" ||
        fail "the program's own stacks are missing: $(grep '^wine-run: process' "$out" || echo 'no process named')"
    [ -z "$left" ] || fail "the program outlived its limit: $left"
    echo "wine-run limit: passed"
}

case "${1:-}" in
    inside) inside "$2" "$3" ;;
    *)
        build=$(cd "$1" && pwd)
        mkdir -p "$2"
        world=$(cd "$2" && pwd)
        env -u VELKARO_IN_NAMESPACE bash "$scripts/harness.sh" "$world" bash "$0" inside "$build" "$world"
        ;;
esac
