#!/usr/bin/env bash
# Starts or stops the local service stand-in in the background (inside the harness namespace, where
# the API host names resolve to 127.0.0.1 and 192.0.2.10 is on lo).
#   scripts/devservice.sh start STATE_DIR [service options...]   (e.g. --control-port 8479 --reset)
#   scripts/devservice.sh stop STATE_DIR
# start returns once the service listens on every port; its output goes to STATE_DIR/service.log.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ $# -ge 2 ] || { echo "usage: $0 start|stop STATE_DIR [service options...]" >&2; exit 2; }
action=$1
state=$2
shift 2
mkdir -p "$state"
state=$(cd "$state" && pwd)
pidfile="$state/service.pid"
ready="$state/service.ready"

# The recorded process counts only while it is this state folder's service: a pid file left behind by a killed run
# may name a process that has since taken the number.
running() {
    [ -f "$pidfile" ] || return 1
    local pid
    pid=$(cat "$pidfile")
    kill -0 "$pid" 2>/dev/null && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "--state-dir $state "
}

case "$action" in
start)
    if running; then
        echo "devservice: already running (pid $(cat "$pidfile"))" >&2
        exit 1
    fi
    rm -f "$ready" "$pidfile"
    /usr/bin/python3 "$here/../devservice/service.py" --state-dir "$state" "$@" >"$state/service.log" 2>&1 &
    pid=$!
    echo "$pid" >"$pidfile"
    # The service writes its ready file once every port listens.
    for _ in $(seq 1 200); do
        [ -f "$ready" ] && exit 0
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "devservice: failed to start:" >&2
            cat "$state/service.log" >&2
            rm -f "$pidfile"
            exit 1
        fi
        sleep 0.1
    done
    echo "devservice: not ready after 20 s; stopping it" >&2
    kill "$pid" 2>/dev/null || true
    rm -f "$pidfile"
    exit 1
    ;;
stop)
    if ! running; then
        rm -f "$pidfile"
        exit 0
    fi
    pid=$(cat "$pidfile")
    kill "$pid"
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$pidfile" "$ready"
    ;;
*)
    echo "usage: $0 start|stop STATE_DIR [service options...]" >&2
    exit 2
    ;;
esac
