#!/usr/bin/env bash
# Runs one Windows program under Wine with a hard time limit, so a hung program fails the run
# instead of stalling it. CTest uses this as the cross-compiling emulator.
set -u
limit=${VELKARO_RUN_LIMIT:-600}
exec timeout --signal=KILL "$limit" wine "$@"
