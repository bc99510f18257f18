#!/usr/bin/env bash
# Runs a command inside the private test world: a network and mount namespace with loopback only,
# the API host names mapped to 127.0.0.1, the backup host's address on lo, a CA bundle that trusts
# the test CA, Xvfb, and a wineserver on the build folder's own prefix under the Chinese locale.
#   scripts/harness.sh BUILD_DIR COMMAND [ARGS...]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ $# -ge 2 ] || { echo "usage: $0 BUILD_DIR COMMAND [ARGS...]" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "harness: must run as root (namespaces)" >&2; exit 2; }

# WINE: Debian's Wine has no preloader to reserve the fixed addresses a Windows process needs, so with the kernel's
# address randomisation about one Wine start in a thousand dies before the program runs ("failed to map the shared
# user data: c0000018", exit code 1, nothing on stdout; seen in the journeys' reg.exe calls and in a hunt of 4 x 1,000
# reg.exe starts). Every process of the world runs with a fixed layout instead (setarch -R, inherited by children).
if [ -z "${VELKARO_IN_NAMESPACE:-}" ]; then
    export VELKARO_IN_NAMESPACE=1
    exec unshare --net --mount --fork -- setarch "$(uname -m)" -R "$0" "$@"
fi

build=$(cd "$1" && pwd -P)
shift

# A step of the set-up that fails says which one, so a run that stops here is never silent.
trap 'echo "harness: \"$BASH_COMMAND\" failed with exit code $? (line $LINENO)" >&2' ERR

# Wine's settings are this world's own. A WINEARCH, WINELOADER, WINESERVER or other WINE* variable from the calling
# environment (a CI runner's, a developer's shell) would make Wine build a prefix of the wrong kind or start the wrong
# loader or server: WINEARCH=win32 alone makes every 64-bit prefix fail at once.
while read -r var; do unset "$var"; done < <(compgen -e | grep '^WINE' || true)

mount --make-rprivate /

# --- Wine's loaders ------------------------------------------------------------------------------
# Where this machine cannot run 32-bit code (or VELKARO_64BIT_ONLY=1 asks for it), Wine's 32-bit loader is hidden in
# this namespace alone: Debian's wine wrappers then start the 64-bit loader and set WINELOADER to it, so the prefix,
# the desktop and every 64-bit program run as they do elsewhere. Programs and harnesses started inside see the same.
source "$here/wine-arch.sh"
if velkaro_runs_32bit; then
    wine_loaders=32+64
else
    export VELKARO_64BIT_ONLY=1
    [ ! -e "$velkaro_wine32_loader" ] || mount --bind /dev/null "$velkaro_wine32_loader"
    wine_loaders=64
fi

# --- network: loopback only --------------------------------------------------------------------
ip link set lo up
ip addr add 192.0.2.10/32 dev lo
# Ephemeral ports from Windows' dynamic range (49152-65535), as on the target machines. Linux's default range
# (32768-60999) covers the engine's fixed main ports (48080, 47070, 46060): a connection of any test that happened to
# get one of them made the engine program fail to listen, and a mode-1 start fail with 109.
echo "49152 65535" >/proc/sys/net/ipv4/ip_local_port_range
if ip route show | grep -q default; then
    echo "harness: a default route exists inside the namespace; refusing to run" >&2
    exit 3
fi

state="$build/harness"
mkdir -p "$state" "$build/home"
cat >"$state/hosts" <<HOSTS
127.0.0.1 localhost
::1 localhost
127.0.0.1 api1.velkaro.example
127.0.0.1 api2.velkaro.example
HOSTS
mount --bind "$state/hosts" /etc/hosts

# WINE: crypt32 takes the host's CA bundle as the Windows trusted roots, so the test CA joins it here.
cat /etc/ssl/certs/ca-certificates.crt >"$state/ca-bundle.crt"
test_ca="$here/../devservice/certs/test-ca.pem"
[ -f "$test_ca" ] && cat "$test_ca" >>"$state/ca-bundle.crt"
mount --bind "$state/ca-bundle.crt" /etc/ssl/certs/ca-certificates.crt

# A private /tmp: X displays, their lock files and the wineserver sockets of concurrent runs never meet. A checkout
# or build folder that lives under /tmp is bound back into it from the real /tmp, reached through a descriptor
# opened before the private one covers it (--no-canonicalize keeps mount from resolving that path to the new /tmp).
top=$(cd "$here/.." && pwd -P)
exec 8</tmp
mount -t tmpfs -o mode=1777 tmpfs /tmp
for keep in "$top" "$build"; do
    [ "$keep" = "$build" ] && [ "${build#"$top"/}" != "$build" ] && continue # inside the checkout: already there
    case "$keep" in
        /tmp/*)
            mkdir -p "$keep"
            mount --no-canonicalize --bind "/proc/self/fd/8/${keep#/tmp/}" "$keep"
            ;;
    esac
done
exec 8<&-
mkdir -p /tmp/.X11-unix
chmod 1777 /tmp/.X11-unix

export HOME="$build/home"
export WINEPREFIX="$build/wineprefix"
# Wine's own diagnosis of a program that cannot work (no display driver could be loaded, say) reaches the program's
# output; all else Wine could say stays out, as its fixme and warning lines would bury the tests' own.
export WINEDEBUG=-all,err+winediag
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
export DISPLAY=:77
unset WAYLAND_DISPLAY

pids=()
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    for p in "${pids[@]}"; do kill "$p" >/dev/null 2>&1 || true; done
    wait >/dev/null 2>&1 || true
}
trap cleanup EXIT

Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >"$state/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
    [ -S /tmp/.X11-unix/X77 ] && break
    sleep 0.1
done

# A prefix made by another Wine installation (say, before the 32-bit loader was added) cannot start
# programs ("could not load kernel32.dll"): the ready marker records the installation, the loaders it may use and the
# prefix settings, and a change of any remakes it.
wine_setup=$(dpkg-query -W -f='${Package}:${Architecture}=${Version} ' wine wine64 wine32:i386 libwine libwine:i386 2>/dev/null || true)
wine_setup="$wine_setup loaders=$wine_loaders settings=$(sha256sum "$here/wine-prefix.reg" | cut -c1-16) import=reg64"
if [ ! -f "$WINEPREFIX/.velkaro-ready" ] || [ "$(cat "$WINEPREFIX/.velkaro-ready")" != "$wine_setup" ]; then
    rm -rf "$WINEPREFIX"
    echo "harness: creating the Wine prefix" >&2
    # WINE: a .reg file is read in the ANSI code page unless it is UTF-16 with a BOM. reg.exe runs by its path, the
    # one process Wine starts (a bare name goes through start.exe, which starts it as a second one). Where Wine's
    # 32-bit loader runs, that is the 32-bit reg.exe, which would write HKLM\Software into the 32-bit view alone
    # (and the 64-bit programs' crash setting nowhere): the import names the 64-bit view, in which the file names
    # both views' keys.
    if ! { timeout 300 wineboot -i >"$state/wineboot.log" 2>&1 &&
        timeout 120 wineserver -w &&
        iconv -f UTF-8 -t UTF-16 "$here/wine-prefix.reg" >"$state/prefix.reg" &&
        timeout 120 wine 'C:\windows\system32\reg.exe' import "Z:${state//\//\\}\\prefix.reg" /reg:64 \
            >>"$state/wineboot.log" 2>&1 &&
        timeout 120 wineserver -w; }; then
        {
            echo "harness: the Wine prefix $WINEPREFIX could not be made; the end of $state/wineboot.log:"
            tail -n 40 "$state/wineboot.log"
            LC_ALL=C df -h "$build"
        } >&2
        exit 4
    fi
    printf '%s' "$wine_setup" >"$WINEPREFIX/.velkaro-ready"
fi
wineserver -p

trap - ERR
"$@"
