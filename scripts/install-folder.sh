#!/usr/bin/env bash
# Lays out an installation folder of the client from a build: the two programs, the client's skin archive, the
# engine program and the driver and VPN library (our stand-ins), the updater, and the uninstaller's file list.
#   scripts/install-folder.sh BUILD_DIR DEST_DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR DEST_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
dest=$2
mkdir -p "$dest"
files=(
    client/Velkaro.exe
    uninstaller/Tamsel.exe
    skin/skin.txt
    standins/Torv.exe
    standins/proxysdk.dll
    standins/update.exe
    standins/openvpn.exe
)
names=()
for f in "${files[@]}"; do
    cp "$build/$f" "$dest/"
    names+=("$(basename "$f")")
done
# The uninstaller deletes what this list names, relative to the installation folder; the log and the settings the
# client writes there go too.
{
    printf '['
    sep=''
    for n in "${names[@]}" Tamsel.dat log2.log local.cfg cache update; do
        printf '%s{"name":"%s"}' "$sep" "$n"
        sep=','
    done
    printf ']\n'
} >"$dest/Tamsel.dat"
echo "installed into $dest: ${names[*]} Tamsel.dat"
