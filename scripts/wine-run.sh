#!/usr/bin/env bash
# Runs one Windows program under Wine with a hard time limit, so a hung program fails the run instead of stalling
# it. CTest uses this as the cross-compiling emulator.
#
# A test program that dies part-way (a stack overflow, an abort) can still end with exit code 0 under Wine, which
# CTest would count as a pass. GoogleTest creates the file named by TEST_PREMATURE_EXIT_FILE when it starts and
# removes it when it finishes normally, so a file left behind means the run ended early.
set -u
limit=${VELKARO_RUN_LIMIT:-600}
marker=$(mktemp -u "${TMPDIR:-/tmp}/velkaro-premature.XXXXXX")
export TEST_PREMATURE_EXIT_FILE="Z:${marker//\//\\}"
timeout --signal=KILL "$limit" wine "$@"
status=$?
if [ -e "$marker" ]; then
    rm -f "$marker"
    echo "wine-run: $(basename "$1") ended before its tests finished (exit code $status)" >&2
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
