#!/usr/bin/env bash
# Runs every benchmark subject in turn with its floor, several rounds, inside the test world (scripts/harness.sh), and
# prints a table of min / median / max per side and the ratio of the medians, with the goal of each measure.
#   bench/run.sh [BUILD_DIR] [ROUNDS]        (default: build-i686, the shipped 32-bit build, where this machine can
#                                             run 32-bit code, else build, the 64-bit one; and 5 rounds)
# The subjects and their floors:
#   launch → main / sign-in window painted   Velkaro.exe against bench/bare_window.exe (a window painted once with GDI+)
#   private memory after sign-in              the same two processes (anonymous pages, /proc smaps_rollup)
#   idle CPU while accelerating               the signed-in client accelerating, the bare window idle, 10 s each;
#                                             the driver-library stand-in's share shown apart (bench/standin_call.exe)
#   API request after the first               bench/request_bench.exe (client request / kept libcurl connection, and
#                                             that connection plus the reply's RSA blocks decrypted)
#   full paint                                bench/paint_bench.exe (library / the same picture drawn straight with GDI)
#   RSA decryption of one block               bench/rsa_bench.exe (client key / OpenSSL with a CRT key)
# One Wine desktop process stays up for the whole run, as a Windows session always has its desktop.
# Samples go to BUILD_DIR/bench/samples.txt. Benchmarks report; nothing here passes or fails on a time.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/.." && pwd)
source "$top/scripts/wine-arch.sh"
if [ -n "${1:-}" ]; then
    build=$(cd "$1" && pwd)
elif velkaro_runs_32bit; then
    build=$top/build-i686
else
    build=$top/build
fi
rounds=${2:-5}
arch=$(velkaro_build_arch "$build")

if [ -z "${VELKARO_IN_NAMESPACE:-}" ]; then
    if [ "$arch" = i686 ] && ! velkaro_runs_32bit; then
        velkaro_64bit_only_notice "$build" "$top/build" >&2
        echo "bench: $build holds 32-bit programs, which cannot run here: bench the 64-bit build instead" >&2
        exit 1
    fi
    echo "bench: build $build ($arch)" >&2
    exec bash "$top/scripts/harness.sh" "$build" bash "$0" "$build" "$rounds"
fi

state="$build/bench-state"
rm -rf "$state"
mkdir -p "$state"
samples="$build/bench/samples.txt"
: >"$samples"

# A Windows session always has its desktop: one Wine desktop process, held by the harness's keeper, serves every
# launch below, so no launch (subject or floor) pays for starting it and the launch ratios compare the programs.
bash "$top/scripts/start-desktop.sh" "$build"
desktop_pid() { bash "$top/scripts/desktop-pid.sh"; }
desktop=$(desktop_pid)
echo "bench: one Wine desktop process (pid $desktop, held by desktop_keeper.exe) stays up for all launch rounds" >&2

bash "$top/scripts/devservice.sh" start "$state/service" --reset
trap 'bash "$top/scripts/devservice.sh" stop "$state/service"' EXIT

install_dir="$WINEPREFIX/drive_c/Program Files/Velkaro"
rm -rf "$install_dir"
bash "$top/scripts/install-folder.sh" "$build" "$install_dir" >/dev/null
printf '[config]\r\ntdx_check=0\r\n' >"$install_dir/local.cfg"
export VELKARO_PROXYSDK_STATE="C:\\velkaro-proxysdk.state"
export VELKARO_PROXYSDK_ARCH=64

sample() { echo "SAMPLE $1 $2 $3 $4" >>"$samples"; }

# The newest Linux process of this test world whose command line matches the pattern (other test worlds on the
# machine run programs of the same names).
own_net=$(readlink /proc/self/ns/net)
linux_pid() {
    local p
    for p in $(pgrep -f "$1" | sort -rn); do
        if [ "$(readlink "/proc/$p/ns/net" 2>/dev/null)" = "$own_net" ]; then
            echo "$p"
            return
        fi
    done
}

# Private memory in MB as Windows counts a process's private bytes: pages only this process can have, i.e. its
# anonymous pages (heaps, stacks, written copies of image data). Pages of the exe, the DLLs and the fonts that are
# mapped from their files can be shared with other processes and dropped at any time, so they are not private memory;
# resident_private_mb reports them too (every resident page no other process maps) for reference.
private_mb() {
    awk '/^Anonymous:/ { kb += $2 } END { printf "%.2f", kb / 1024 }' "/proc/$1/smaps_rollup"
}
resident_private_mb() {
    awk '/^Private_(Clean|Dirty):/ { kb += $2 } END { printf "%.2f", kb / 1024 }' "/proc/$1/smaps_rollup"
}

# Nanoseconds on a CPU of all threads of a process.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%.0f", n }' || true; }

# Context switches of all threads of a process: each is a wake-up or a preemption.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }' || true; }

# Calls into the driver-library stand-in so far: the sum of the per-function call counters in its state file.
standin_state="$WINEPREFIX/drive_c/velkaro-proxysdk.state"
standin_calls() { awk -F= '/^calls\./ { n += $2 } END { print n + 0 }' "$standin_state" 2>/dev/null || echo 0; }

# CPU of the process (and of the wineserver) over 10 s, as percent of one core, and its wake-ups per second; for the
# client also the calls it made into the driver-library stand-in meanwhile (idle_percent, standin_per_second).
measure_idle() {
    local side=$1 pid=$2 server
    server=$(linux_pid '(^|/)wineserver')
    local c0 s0 w0 k0 c1 s1 w1 k1
    c0=$(cpu_ns "$pid"); s0=$(cpu_ns "$server"); w0=$(switches "$pid"); k0=$(standin_calls)
    sleep 10
    c1=$(cpu_ns "$pid"); s1=$(cpu_ns "$server"); w1=$(switches "$pid"); k1=$(standin_calls)
    idle_percent=$(awk -v d=$((c1 - c0)) 'BEGIN { printf "%.4f", d / 1e9 * 100 / 10 }')
    standin_per_second=$(awk -v d=$((k1 - k0)) 'BEGIN { printf "%.1f", d / 10 }')
    sample idle_cpu "$side" "$idle_percent" "%"
    sample idle_wineserver_cpu "$side" "$(awk -v d=$((s1 - s0)) 'BEGIN { printf "%.4f", d / 1e9 * 100 / 10 }')" "%"
    sample idle_wakeups "$side" "$(awk -v d=$((w1 - w0)) 'BEGIN { printf "%.1f", d / 10 }')" "/s"
}

# The driver-library stand-in's share of the client's idle CPU: its calls per second in the idle window times the CPU
# of one such call, timed apart (bench/standin_call.exe on a copy of the stand-in's state). The library the client
# ships with keeps its counters in the kernel; the stand-in reads and rewrites a state file on every call, which is
# the test world's cost, not the client's.
measure_standin_share() {
    cp "$standin_state" "$state/standin-copy.state"
    local per_call share
    per_call=$(wine "$build/bench/standin_call.exe" "$(winepath -w "$install_dir/proxysdk.dll")" \
        "$(winepath -w "$state/standin-copy.state")" 300 | awk '$1 == "SAMPLE" { print $4 }')
    [ -n "$per_call" ] || { echo "bench: the stand-in call could not be timed" >&2; return 0; }
    share=$(awk -v n="$standin_per_second" -v ms="$per_call" 'BEGIN { printf "%.4f", n * ms / 10 }')
    sample standin_call_cpu subject "$per_call" ms
    sample idle_standin_calls subject "$standin_per_second" "/s"
    sample idle_standin_cpu subject "$share" "%"
    sample idle_cpu_without_standin subject "$(awk -v a="$idle_percent" -v b="$share" 'BEGIN { printf "%.4f", a - b }')" "%"
}

# Starts PROGRAM under launch_timer with its window titles; the timer's control input stays open on fd 4 until
# stop_timer closes it, which ends the program.
start_timer() {
    local out=$1
    shift
    rm -f "$state/control"
    mkfifo "$state/control"
    wine "$build/bench/launch_timer.exe" 120 "$@" <"$state/control" >"$out" 2>/dev/null &
    timer=$!
    exec 4>"$state/control"
}

stop_timer() {
    exec 4>&-
    wait "$timer" || true
}

# Waits until the timer has reported COUNT windows; the milliseconds of window INDEX.
painted_ms() {
    awk -v i="$2" '$1 == "PAINTED" && $2 == i { print $3 }' "$1"
}
wait_painted() {
    for _ in $(seq 1 400); do
        [ "$(grep -c -E '^(PAINTED|TIMEOUT)' "$1" 2>/dev/null || true)" -ge "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

# Starts the client (signed out) under the timer and samples its launch to the main and the sign-in window; the
# caller ends it with stop_timer. Runs in the installation folder.
launch_client() {
    start_timer "$1" 'C:\Program Files\Velkaro\Velkaro.exe' Korvessa 注册登录
    wait_painted "$1" 2 || echo "bench: the client's windows did not come" >&2
    local main signin
    main=$(painted_ms "$1" 0)
    signin=$(painted_ms "$1" 1)
    [ -n "$main" ] && sample launch_to_main_window subject "$main" ms
    [ -n "$signin" ] && sample launch_to_signin_window subject "$signin" ms
    return 0
}

# Starts the bare window under the timer and samples its first paint as the floor of both launch measures.
launch_floor() {
    start_timer "$1" "$(winepath -w "$build/bench/bare_window.exe")" 'Velkaro bench bare window'
    wait_painted "$1" 1 || echo "bench: the bare window did not come" >&2
    local first
    first=$(painted_ms "$1" 0)
    [ -n "$first" ] && sample launch_to_main_window floor "$first" ms
    [ -n "$first" ] && sample launch_to_signin_window floor "$first" ms
    return 0
}

client_session() {
    wine reg delete 'HKCU\Software\Velkaro' /f >/dev/null 2>&1 || true
    (cd "$install_dir" && launch_client "$state/client.out"
     local pid
     pid=$(linux_pid 'Velkaro\\Velkaro\.exe')
     # Sign in with the service's demo account as a user would (the demo's clicks into RegisterAndLoginWnd.xml).
     local window
     window=$(xdotool search --name '^注册登录$' 2>/dev/null | head -n 1 || true)
     if [ -n "$window" ]; then
         eval "$(xdotool getwindowgeometry --shell "$window")"
         xdotool mousemove "$((X + 180))" "$((Y + 90))" click 1; sleep 0.5
         xdotool type --delay 40 demo
         xdotool mousemove "$((X + 180))" "$((Y + 146))" click 1; sleep 0.5
         xdotool type --delay 40 demo123
         xdotool mousemove "$((X + 180))" "$((Y + 226))" click 1
     fi
     sleep 5
     [ -n "$pid" ] && sample private_memory_after_signin subject "$(private_mb "$pid")" MB
     [ -n "$pid" ] && sample resident_private_after_signin subject "$(resident_private_mb "$pid")" MB
     window=$(xdotool search --name '^Korvessa$' 2>/dev/null | head -n 1 || true)
     if [ -n "$window" ] && [ -n "$pid" ]; then
         eval "$(xdotool getwindowgeometry --shell "$window")"
         xdotool mousemove "$((X + 249))" "$((Y + 456))" click 1
         sleep 8
         # The pointer leaves the window, so no hover animation counts as idle work.
         xdotool mousemove 5 1000
         sleep 2
         measure_idle subject "$pid"
         xdotool mousemove "$((X + 249))" "$((Y + 456))" click 1
         sleep 4
         measure_standin_share
     fi
     stop_timer)
}

floor_session() {
    launch_floor "$state/floor.out"
    local pid
    pid=$(linux_pid 'bare_window\.exe')
    sleep 5
    [ -n "$pid" ] && sample private_memory_after_signin floor "$(private_mb "$pid")" MB
    [ -n "$pid" ] && sample resident_private_after_signin floor "$(resident_private_mb "$pid")" MB
    [ -n "$pid" ] && measure_idle floor "$pid"
    stop_timer
}

# Launches alone, client and floor back to back (each ended once painted), so that both sides of a pair meet the same
# load on this shared machine; they add to the launches of the sessions.
client_launch() {
    wine reg delete 'HKCU\Software\Velkaro' /f >/dev/null 2>&1 || true
    (cd "$install_dir" && launch_client "$state/launch.out"
     stop_timer)
}
floor_launch() {
    launch_floor "$state/launch.out"
    stop_timer
}
launch_pairs() {
    local pair
    for pair in 1 2 3; do
        if [ $(((round + pair) % 2)) -eq 1 ]; then
            client_launch; floor_launch
        else
            floor_launch; client_launch
        fi
    done
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for round in $(seq 1 "$rounds"); do
    echo "bench: round $round of $rounds" >&2
    out=$(wine "$build/bench/paint_bench.exe" 20)
    grep -q '^PICTURES IDENTICAL' <<<"$out" || { echo "bench: the paint floor's picture is not the library's:" >&2; grep PICTURES <<<"$out" >&2; exit 1; }
    grep '^SAMPLE' <<<"$out" >>"$samples"
    wine "$build/bench/request_bench.exe" 10 | grep '^SAMPLE' >>"$samples"
    wine "$build/bench/rsa_bench.exe" 3 | grep '^SAMPLE' >>"$samples"
    # The sessions take turns leading, so that neither always runs on a warmer system.
    if [ $((round % 2)) -eq 1 ]; then
        client_session
        floor_session
    else
        floor_session
        client_session
    fi
    launch_pairs
done

/usr/bin/python3 - "$samples" <<'PY'
import statistics, sys
rows = [
    ("idle_cpu", "idle CPU while accelerating (% of a core)", "<= 0.2 % (absolute)"),
    ("idle_standin_cpu", "of which the driver-library stand-in's calls (% of a core)", "-"),
    ("idle_cpu_without_standin", "idle CPU without the stand-in's calls (% of a core)", "-"),
    ("idle_standin_calls", "stand-in calls while accelerating (/s)", "-"),
    ("standin_call_cpu", "CPU of one stand-in call, timed apart (ms)", "-"),
    ("idle_wakeups", "context switches while accelerating (/s)", "-"),
    ("idle_wineserver_cpu", "wineserver CPU meanwhile (% of a core)", "at its floor"),
    ("launch_to_signin_window", "launch -> sign-in window painted (ms)", "<= 3x"),
    ("launch_to_main_window", "launch -> main window painted (ms)", "<= 1.5x"),
    ("api_request_after_first", "API request after the first (ms)", "<= 2x"),
    ("api_request_same_work", "the same request, floor decrypting the reply's blocks too (ms)", "-"),
    ("full_paint", "paint_bench full paint (ms)", "<= 2x"),
    ("full_layout", "paint_bench full layout (ms)", "-"),
    ("private_memory_after_signin", "private memory after sign-in (MB)", "<= 2.5x"),
    ("resident_private_after_signin", "resident pages no other process maps (MB)", "-"),
    ("rsa_decrypt_block", "RSA-1024 decryption of one block (us)", "<= 1.3x"),
]
data = {}
for line in open(sys.argv[1]):
    parts = line.split()
    if len(parts) >= 4 and parts[0] == "SAMPLE":
        data.setdefault((parts[1], parts[2]), []).append(float(parts[3]))

def cell(values):
    if not values:
        return "-"
    return f"{min(values):.3g} / {statistics.median(values):.3g} / {max(values):.3g}"

print("| measure | subject min / median / max | floor min / median / max | ratio | goal |")
print("|---|---|---|---|---|")
for key, name, goal in rows:
    subject = data.get((key, "subject"), [])
    floor = data.get((key, "floor"), [])
    ratio = "-"
    if subject and floor and statistics.median(floor) > 0:
        ratio = f"{statistics.median(subject) / statistics.median(floor):.2f}"
    print(f"| {name} | {cell(subject)} | {cell(floor)} | {ratio} | {goal} |")
PY
echo "build: $build ($arch), $rounds rounds, load before and after: $load_before / $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -n "$desktop" ] && [ "$(desktop_pid)" = "$desktop" ]; then
    echo "desktop: one Wine desktop process (pid $desktop) was up for every launch of every round"
else
    echo "desktop: the Wine desktop process did not stay up (pid ${desktop:-none} at the start, $(desktop_pid) at the end):" \
        "launch figures include starting it"
fi
