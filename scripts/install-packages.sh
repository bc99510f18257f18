#!/usr/bin/env bash
# Installs the Debian packages the build and the test harness need (run as root on Debian 12).
set -euo pipefail

packages=(
    g++-mingw-w64-i686-posix binutils-mingw-w64-i686 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-tools
    cmake ninja-build make perl pkg-config dpkg-dev
    wine wine64 wine32:i386
    xvfb xauth xdotool imagemagick x11-apps fonts-wqy-microhei locales zip unzip
    libz-mingw-w64-dev libstb-dev googletest
    iproute2 util-linux procps psmisc openssl ca-certificates gdb
    python3 python3-cryptography
)

# The shipped programs are 32-bit: Wine's 32-bit side comes from Debian's i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The tests run under the Chinese locale the target machines use (code page 936).
if ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$'; then
    sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' >>/etc/locale.gen
    locale-gen
fi
