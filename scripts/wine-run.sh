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
# Under Wine a Windows process inherits the Unix standard output of the process that started it. A process that a
# test started and left running therefore keeps the test's output pipe open, and CTest waits for that pipe until its
# own limit, although the test program has ended: such processes are named with their stacks, ended, and fail the
# test.
#
# A test program that dies part-way (a stack overflow, an abort) can still end with exit code 0 under Wine, which
# CTest would count as a pass. GoogleTest creates the file named by TEST_PREMATURE_EXIT_FILE when it starts and
# removes it when it finishes normally, so a file left behind means the run ended early.
#
# The process `wine` returns need not be the program: where `wine` starts it as a second process and waits for it (a
# 64-bit program where Wine's 32-bit loader runs, or `start /wait`), it is only that waiter, and neither the program
# nor what it starts are its Linux children. They all carry this run's TEST_PREMATURE_EXIT_FILE in their environment
# (Wine hands it on to every process a program starts), which is how a program past its limit is found.
set -u
limit=${VELKARO_RUN_LIMIT:-540}

# Stacks of the Linux processes given: gdb's view of every thread (raw addresses, but it never blocks), with where
# the Windows modules are mapped.
stacks_of() {
    local pid
    for pid in "$@"; do
        echo "wine-run: process $pid ($(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null))" >&2
        awk '$6 ~ /\.(exe|dll)$/ && $3 == "00000000" { print "  " $1, $6 }' "/proc/$pid/maps" >&2 2>/dev/null
        timeout 30 gdb -batch -p "$pid" -ex 'thread apply all bt' >&2 2>&1 </dev/null
    done
}

# Whether the Linux process is one of Wine's (its loader runs it).
is_wine_process() {
    case "$(readlink "/proc/$1/exe" 2>/dev/null)" in
        */lib/wine/wine | */lib/wine/wine64 | */wine*-preloader) return 0 ;;
    esac
    return 1
}

# The Wine processes of this run: the one `wine` returned, the program, and what it started.
run_processes() {
    local dir pid
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        is_wine_process "$pid" || continue
        { tr '\0' '\n' <"$dir/environ"; } 2>/dev/null |
            grep -qxF "TEST_PREMATURE_EXIT_FILE=$TEST_PREMATURE_EXIT_FILE" && echo "$pid"
    done
}

# The Windows processes that hold this script's output or error pipe: none of its callers (which hold it rightly)
# is one.
pipe_holders() {
    local ends=() end pid callers=" " up=$$
    for end in /proc/$$/fd/1 /proc/$$/fd/2; do
        end=$(readlink "$end")
        case "$end" in pipe:*) ends+=(-o -lname "${end//[/\\[}") ;; esac
    done
    [ ${#ends[@]} -gt 0 ] || return 0
    while [ -n "$up" ] && [ "$up" -gt 1 ]; do
        callers+="$up "
        up=$(awk '/^PPid:/ { print $2 }' "/proc/$up/status" 2>/dev/null)
    done
    for pid in $(find /proc/[0-9]*/fd -maxdepth 1 \( -false "${ends[@]}" \) 2>/dev/null | cut -d/ -f3 | sort -u); do
        case "$callers" in *" $pid "*) continue ;; esac
        ! is_wine_process "$pid" || echo "$pid"
    done
}

marker=$(mktemp -u "${TMPDIR:-/tmp}/velkaro-premature.XXXXXX")
export TEST_PREMATURE_EXIT_FILE="Z:${marker//\//\\}"
wine "$@" <&0 &
program=$!
timed_out=""
if ! timeout "$limit" tail --pid="$program" -f /dev/null; then
    timed_out=1
    echo "wine-run: $(basename "$1") did not end within $limit s; its stacks follow" >&2
    tree=($(run_processes))
    stacks_of "${tree[@]}"
    echo "wine-run: every Wine process on this wineserver" >&2
    timeout 45 winedbg --command "bt all" >&2 2>&1 </dev/null || echo "wine-run: winedbg gave up (a spinning thread)" >&2
    kill -KILL "$program" "${tree[@]}" 2>/dev/null
fi
wait "$program"
status=$?
# A waiter whose program was killed ends with 0.
[ -z "$timed_out" ] || [ "$status" -ne 0 ] || status=1
# A process the program started may still be on its way out: only those that stay count.
for _ in $(seq 1 20); do
    holders=($(pipe_holders))
    [ ${#holders[@]} -gt 0 ] || break
    sleep 0.5
done
if [ ${#holders[@]} -gt 0 ]; then
    echo "wine-run: $(basename "$1") ended but left processes that hold its output open; their stacks follow" >&2
    stacks_of "${holders[@]}"
    kill -KILL "${holders[@]}" 2>/dev/null
    [ "$status" -ne 0 ] || status=1
fi
if [ -e "$marker" ]; then
    rm -f "$marker"
    echo "wine-run: $(basename "$1") ended before its tests finished (exit code $status)" >&2
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
