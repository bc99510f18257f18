#!/usr/bin/env bash
# Runs one Windows program under Wine with a hard time limit, so a hung program fails the run instead of stalling
# it. CTest uses this as the cross-compiling emulator.
#
# A program that outlives its limit is a fault to find: before it is killed, its stacks go to the output so the hang
# can be read from the log: gdb's view of every thread of the program and of the processes it started (raw addresses,
# but it never blocks), then winedbg's symbolic view of every thread of every Wine process on this prefix's wineserver
# (WINE: winedbg blocks on a thread that spins, so it gets a limit of its own). The limit stays below CTest's own
# (600 s) so that this runs before CTest kills the test.
#
# A test program that dies part-way (a stack overflow, an abort) can still end with exit code 0 under Wine, which
# CTest would count as a pass. GoogleTest creates the file named by TEST_PREMATURE_EXIT_FILE when it starts and
# removes it when it finishes normally, so a file left behind means the run ended early.
set -u
limit=${VELKARO_RUN_LIMIT:-540}
marker=$(mktemp -u "${TMPDIR:-/tmp}/velkaro-premature.XXXXXX")
export TEST_PREMATURE_EXIT_FILE="Z:${marker//\//\\}"
wine "$@" <&0 &
program=$!
if ! timeout "$limit" tail --pid="$program" -f /dev/null; then
    echo "wine-run: $(basename "$1") did not end within $limit s; its stacks follow" >&2
    tree=("$program")
    for ((i = 0; i < ${#tree[@]}; i++)); do
        tree+=($(ps -o pid= --ppid "${tree[i]}" || true))
    done
    for pid in "${tree[@]}"; do
        echo "wine-run: process $pid ($(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null))" >&2
        awk '$6 ~ /\.(exe|dll)$/ && $3 == "00000000" { print "  " $1, $6 }' "/proc/$pid/maps" >&2 2>/dev/null
        timeout 30 gdb -batch -p "$pid" -ex 'thread apply all bt' >&2 2>&1 </dev/null
    done
    echo "wine-run: every Wine process on this wineserver" >&2
    timeout 45 winedbg --command "bt all" >&2 2>&1 </dev/null || echo "wine-run: winedbg gave up (a spinning thread)" >&2
    kill -KILL "${tree[@]}" 2>/dev/null
fi
wait "$program"
status=$?
if [ -e "$marker" ]; then
    rm -f "$marker"
    echo "wine-run: $(basename "$1") ended before its tests finished (exit code $status)" >&2
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
