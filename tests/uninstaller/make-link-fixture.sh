#!/bin/sh
# Makes the folder links that the uninstaller's link test deletes around. Wine cannot make a link itself
# (CreateSymbolicLinkW answers TRUE and makes nothing), but it shows a host symbolic link to a folder as a folder
# link (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT), as Windows shows a junction or symbolic link.
# The fixture lies in the prefix's drive C (C:\velkaro-link-fixture), where the uninstaller's folders lie.
set -eu
root=${WINEPREFIX:?the harness names the prefix}/drive_c/velkaro-link-fixture
rm -rf "$root"
mkdir -p "$root/outside" "$root/install/data"
echo keep >"$root/outside/keep.txt"
# A listed folder that is a link, and a link inside a listed folder.
ln -s ../outside "$root/install/cache"
ln -s ../../outside "$root/install/data/linked"
# Other names for folders that are never an installation, each holding what marks a client's folder: the folder the
# guard's tests take as TEMP, drive C's root, and the root of a volume of its own (drive V:, a folder of this
# fixture). Only the folders' identity tells these links from an installation folder.
mkdir -p "$root/temp" "$root/volume"
echo other >"$root/temp/Velkaro.exe"
echo other >"$root/volume/Velkaro.exe"
ln -s temp "$root/to-temp"
ln -s .. "$root/to-drive-c"
ln -s volume "$root/to-volume"
ln -sfn ../drive_c/velkaro-link-fixture/volume "$WINEPREFIX/dosdevices/v:"
