#!/usr/bin/env bash
# Inside a harness of the test's own (its own network, so its own local service on the API's fixed ports, its own
# X display and Wine prefix): starts the desktop and the local service, then the journeys.
#   tests/e2e/run-journeys.sh BUILD_DIR WORLD_DIR SHOTS_DIR [JOURNEY...]   (journeys.py: the journeys to run alone)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
scripts="$here/../../scripts"
build=$(cd "$1" && pwd)
world=$(cd "$2" && pwd)
shots=$3
# Mode 2 builds its routes from the first route of the system's table, and with lo alone that table is empty: one
# route of a documentation range through lo (this world's own network, so it leads nowhere else).
ip route add 203.0.113.0/24 dev lo
bash "$scripts/start-desktop.sh" "$build"
bash "$scripts/devservice.sh" start "$world/service" --reset
trap 'bash "$scripts/devservice.sh" stop "$world/service"' EXIT
/usr/bin/python3 "$here/journeys.py" "$build" "$world" "$shots" "${@:4}"
