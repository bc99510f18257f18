#!/usr/bin/env bash
# Inside the harness: prints the Linux process id of Wine's desktop process on this test world's prefix, or nothing
# when none runs. Other test worlds on this machine have desktop processes too: only the one on WINEPREFIX counts.
set -euo pipefail
for pid in $(pgrep -f 'explorer.exe' | sort -n); do
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
        echo "$pid"
        exit 0
    fi
done
