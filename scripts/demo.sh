#!/usr/bin/env bash
# Inside the harness: starts the desktop and the local service, then the demo (scripts/demo.py): installs the client
# from PROGRAMS_DIR into the prefix, signs in with the service's demo account, accelerates, stops and uninstalls, as
# a user would, saving screenshots into BUILD_DIR/screenshots.
#   scripts/demo.sh BUILD_DIR [SECONDS_TO_RUN] [PROGRAMS_DIR]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$1" && pwd)
seconds=${2:-20}
programs=$(cd "${3:-$build}" && pwd)

bash "$here/start-desktop.sh" "$build"
state="$build/demo-state"
bash "$here/devservice.sh" start "$state" --reset
trap 'bash "$here/devservice.sh" stop "$state"' EXIT
/usr/bin/python3 "$here/demo.py" "$programs" "$build/screenshots" "$seconds"
