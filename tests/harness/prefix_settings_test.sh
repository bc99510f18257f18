#!/usr/bin/env bash
# Inside the harness: the crash setting of scripts/wine-prefix.reg (a crashing program ends at once instead of waiting
# in Wine's debugger until its time limit) holds for 64-bit and 32-bit programs alike, in both registry views,
# whichever loader made the prefix.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
wanted=$(tr -d '\r' <"$here/../../scripts/wine-prefix.reg" | sed -n 's/^"Debugger"="\(.*\)"$/\1/p' | head -n 1)
[ -n "$wanted" ] || { echo "FAILED: scripts/wine-prefix.reg sets no debugger" >&2; exit 1; }
key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
answer=$(mktemp)
trap 'rm -f "$answer"' EXIT
for view in 64 32; do
    # Into a file: where reg.exe is the first program of a Wine session, the services it starts keep its output open.
    wine 'C:\windows\system32\reg.exe' query "$key" /v Debugger "/reg:$view" >"$answer" 2>&1 || true
    found=$(iconv -f GBK -t UTF-8 "$answer" | tr -d '\r' | sed -n 's/^ *Debugger *REG_SZ *\(.*\)$/\1/p')
    [ "$found" = "$wanted" ] || { echo "FAILED: the $view-bit view's debugger is '$found', not '$wanted'" >&2; exit 1; }
done
echo "prefix settings: passed"
