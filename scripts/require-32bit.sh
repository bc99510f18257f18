#!/usr/bin/env bash
# Fails with a plain message when this machine cannot run the shipped 32-bit programs under Wine: the tests and the
# main job run them, and there is no falling back to the 64-bit build alone.
set -euo pipefail

loader=/usr/lib/wine/wine # Wine's 32-bit loader, from wine32:i386
if ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed' || [ ! -x "$loader" ]; then
    echo "This machine cannot run 32-bit Windows programs: the 32-bit side of Wine (wine32:i386) is not installed." >&2
    echo "Install it with: dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386" >&2
    echo "(scripts/install-packages.sh does this)." >&2
    exit 1
fi
if ! output=$("$loader" --version 2>&1); then
    echo "This machine cannot run 32-bit programs: its kernel does not execute 32-bit (i386) code, so Wine's" >&2
    echo "32-bit loader $loader does not start ($output)." >&2
    echo "The tests run the shipped 32-bit programs and need a kernel with 32-bit support (CONFIG_IA32_EMULATION," >&2
    echo "not switched off by ia32_emulation=0)." >&2
    exit 1
fi
