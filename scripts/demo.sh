#!/usr/bin/env bash
# Inside the harness: starts the local service, installs the client into the prefix's "C:\Program Files\Velkaro",
# starts Velkaro.exe against the service and uses it as a user would, saving screenshots: the main window with the
# sign-in window that start-up opens, the panel after signing in with the service's demo account, a running
# acceleration; then uninstalls it with Tamsel.exe.
#   scripts/demo.sh BUILD_DIR [SECONDS_TO_RUN]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$1" && pwd)
seconds=${2:-20}
shots="$build/screenshots"
mkdir -p "$shots"

state="$build/demo-state"
bash "$here/devservice.sh" start "$state" --reset
trap 'bash "$here/devservice.sh" stop "$state"' EXIT

install_dir="$WINEPREFIX/drive_c/Program Files/Velkaro"
rm -rf "$install_dir"
bash "$here/install-folder.sh" "$build" "$install_dir"

# Wine has no "tdx" kernel service, which mode 1 checks for first: the setting that the client offers for machines
# without it skips the check.
printf '[config]\r\ntdx_check=0\r\n' >"$install_dir/local.cfg"

# A fresh user: no account saved by an earlier demo (the service starts from its seeded state each time).
wine reg delete 'HKCU\Software\Velkaro' /f >/dev/null 2>&1 || true

# The driver library stand-in keeps the driver and rule state in a file, as the kernel would; it expects the
# driver pair by the client's own rule.
export VELKARO_PROXYSDK_STATE="C:\\velkaro-proxysdk.state"

( cd "$install_dir" && exec timeout --signal=KILL "$((seconds + 30))" wine ./Velkaro.exe ) >"$build/demo-client.log" 2>&1 &
client=$!

window=""
for _ in $(seq 1 60); do
    window=$(xdotool search --name '^Korvessa$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.5
done
if [ -z "$window" ]; then
    echo "demo: the client's window did not appear; see $build/demo-client.log and the client's log2.log" >&2
    exit 1
fi
sleep 4
import -window root "$shots/main-window.png"
echo "demo: main window shown, screenshot $shots/main-window.png"

# Start-up opens the sign-in window by itself: sign in with the service's demo account as a user would, by
# clicking into the fields of RegisterAndLoginWnd.xml, typing, and pressing the sign-in button.
signin=""
for _ in $(seq 1 20); do
    signin=$(xdotool search --name '^注册登录$' 2>/dev/null | head -n 1 || true)
    [ -n "$signin" ] && break
    sleep 0.5
done
if [ -n "$signin" ]; then
    eval "$(xdotool getwindowgeometry --shell "$signin")"
    click() { xdotool mousemove "$((X + $1))" "$((Y + $2))" click 1; sleep 0.5; }
    click 180 90
    xdotool type --delay 60 demo
    click 180 146
    xdotool type --delay 60 demo123
    click 180 226
    sleep 5
    import -window root "$shots/signed-in.png"
    echo "demo: signed in as demo, screenshot $shots/signed-in.png"
else
    echo "demo: the sign-in window did not open" >&2
fi

# "一键加速" of the main window: acceleration with the default line, through the engine and driver stand-ins.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove "$((X + 249))" "$((Y + 456))" click 1
sleep 8
import -window root "$shots/accelerating.png"
echo "demo: acceleration started, screenshot $shots/accelerating.png"

sleep "$seconds"
# "停止加速" stands where "一键加速" stood: the engine ends and the end report goes to the service.
xdotool mousemove "$((X + 249))" "$((Y + 456))" click 1
sleep 4
import -window root "$shots/stopped.png"
kill "$client" 2>/dev/null || true
wait "$client" 2>/dev/null || true
echo "demo: the client's log:"
iconv -f UTF-16 -t UTF-8 -c "$install_dir/log2.log" 2>/dev/null | tail -n 20 || true

# The uninstaller, as the installer registered it: it relaunches itself from the temporary folder, and "确定卸载"
# removes the listed files behind its progress bar.
key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Velkaro'
wine reg add "$key" /v DisplayName /t REG_SZ /d Korvessa /f /reg:32 >/dev/null 2>&1
wine reg add "$key" /v UninstallString /t REG_SZ /d 'C:\Program Files\Velkaro\Tamsel.exe' /f /reg:32 >/dev/null 2>&1
( cd "$install_dir" && exec timeout --signal=KILL 120 wine ./Tamsel.exe ) >"$build/demo-uninstaller.log" 2>&1 &
wizard=""
for _ in $(seq 1 40); do
    wizard=$(xdotool search --name '卸载向导' 2>/dev/null | head -n 1 || true)
    [ -n "$wizard" ] && break
    sleep 0.5
done
if [ -z "$wizard" ]; then
    echo "demo: the uninstaller's window did not appear" >&2
    exit 1
fi
sleep 2
import -window root "$shots/uninstaller.png"
eval "$(xdotool getwindowgeometry --shell "$wizard")"
xdotool mousemove "$((X + 320))" "$((Y + 295))" click 1
sleep 6
import -window root "$shots/uninstalled.png"
echo "demo: uninstalled, screenshots $shots/uninstaller.png and $shots/uninstalled.png; left in the folder:"
ls -A "$install_dir"
