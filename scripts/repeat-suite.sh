#!/usr/bin/env bash
# Runs the whole test suite of one build N times in a row, the README's way and with its whole-run limit
# (scripts/whole-run.sh), and prints per test in how many runs it failed. Nothing is run again: a test that
# fails once is a fault to find, so each failed run keeps its whole output, CTest's log and the screenshots and
# pictures the tests wrote during it.
#   scripts/repeat-suite.sh BUILD_DIR N [CORES]
# CORES holds every run to that many processors (taskset -c 0..CORES-1), as on a small CI machine; CTest's -j then
# follows (run-ctest.sh uses nproc, which counts only the processors the run may use). Results go into
# BUILD_DIR/repeat/STAMP/ (run-K/ for each run, summary.txt for the tally). Exit status 0 when every run passed.
# For one test program alone: ctest --repeat until-fail:N -R NAME, inside the harness, e.g.
#   bash scripts/harness.sh build bash scripts/run-ctest.sh build --repeat until-fail:10 -R uilib_tests
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ $# -ge 2 ] || { echo "usage: $0 BUILD_DIR N [CORES]" >&2; exit 2; }
build=$(cd "$1" && pwd)
runs=$2
cores=${3:-}
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "repeat-suite: N must be a positive number, not '$runs'" >&2; exit 2; }
pin=()
if [ -n "$cores" ]; then
    [[ "$cores" =~ ^[1-9][0-9]*$ ]] && [ "$cores" -le "$(nproc --all)" ] ||
        { echo "repeat-suite: CORES must be 1 to $(nproc --all), not '$cores'" >&2; exit 2; }
    pin=(taskset -c "0-$((cores - 1))")
fi

out="$build/repeat/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$out"
declare -A failures=()
failed_runs=0
summary="$out/summary.txt"
say() { echo "$*" | tee -a "$summary"; }
say "repeat-suite: $runs runs of the whole suite on $build, ${cores:-all} cores ($("${pin[@]}" nproc) for CTest)"

for run in $(seq 1 "$runs"); do
    dir="$out/run-$run"
    mkdir -p "$dir"
    marker="$dir/.started"
    touch "$marker"
    # CTest's logs of an earlier run must not pass for this one's (a run can end before CTest starts).
    rm -f "$build/Testing/Temporary/LastTestsFailed.log" "$build/Testing/Temporary/LastTest.log"
    start=$(date +%s)
    status=0
    "${pin[@]}" bash "$here/whole-run.sh" "$build" >"$dir/output.log" 2>&1 || status=$?
    seconds=$(($(date +%s) - start))
    failed=()
    if [ -f "$build/Testing/Temporary/LastTestsFailed.log" ]; then
        mapfile -t failed < <(sed -n 's/^[0-9]*://p' "$build/Testing/Temporary/LastTestsFailed.log")
    fi
    if [ "$status" -eq 0 ] && [ ${#failed[@]} -eq 0 ]; then
        say "run $run: passed in $seconds s"
        continue
    fi
    failed_runs=$((failed_runs + 1))
    # A run stopped at the whole-run limit fails as a run, whatever CTest had counted by then; so does one that
    # failed before or after CTest (the harness's set-up, the local service).
    if [ "$status" -eq 124 ]; then
        failed+=("(the run itself, stopped at the whole-run limit: see output.log)")
    elif [ ${#failed[@]} -eq 0 ]; then
        failed=("(the run itself, exit code $status: see output.log)")
    fi
    for name in "${failed[@]}"; do
        failures[$name]=$((${failures[$name]:-0} + 1))
    done
    say "run $run: FAILED in $seconds s: ${failed[*]}"
    [ ! -f "$build/Testing/Temporary/LastTest.log" ] || cp "$build/Testing/Temporary/LastTest.log" "$dir/"
    # Every picture written during the run: the journeys' screenshots and what the window tests saved.
    mkdir -p "$dir/pictures"
    (cd "$build" && find . -path ./repeat -prune -o -name '*.png' -newer "$marker" \
        -exec cp --parents -p {} "$dir/pictures/" \;) || true
done

say "repeat-suite: $((runs - failed_runs)) of $runs runs passed; results in $out"
while IFS= read -r name; do
    [ -z "$name" ] || say "  $name failed in ${failures[$name]} of $runs runs"
done < <(printf '%s\n' "${!failures[@]}" | sort)
[ "$failed_runs" -eq 0 ]
