#!/usr/bin/env bash
# Runs the whole test suite of one build the README's way, inside the test world, with the whole run's time limit: a
# hung Wine process must fail the run, never stall it. A run stopped at its limit says so and ends with exit code 124.
#   scripts/whole-run.sh BUILD_DIR [extra ctest arguments...]
# VELKARO_WHOLE_RUN_LIMIT sets another limit in seconds (for the tests of this limit itself).
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [extra ctest arguments...]" >&2; exit 2; }
build=$1
shift
limit=${VELKARO_WHOLE_RUN_LIMIT:-3000}
start=$(date +%s)
# Every process of the run carries this mark, the Wine processes included (each hands its environment on).
mark="VELKARO_WHOLE_RUN=$$-$start"
env "$mark" timeout --signal=KILL "$limit" bash "$here/harness.sh" "$build" bash "$here/run-ctest.sh" "$build" "$@"
status=$?
# timeout kills the whole run's process group, itself included, so its own code for a run it stopped is lost: a
# run killed at the limit is told by the signal and its time.
if [ "$status" -eq 137 ] && [ $(($(date +%s) - start)) -ge "$limit" ]; then
    echo "whole-run: the run on $build did not end within its limit of $limit s and was stopped" >&2
    # The wineservers run as daemons, outside the process group that timeout killed: none may stay on the prefix
    # after the run.
    for dir in /proc/[0-9]*; do
        { tr '\0' '\n' <"$dir/environ"; } 2>/dev/null | grep -qxF "$mark" && kill -KILL "${dir#/proc/}" 2>/dev/null
    done
    exit 124
fi
exit "$status"
