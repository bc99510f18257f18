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
echo own >"$root/install/data/own.txt"
echo own >"$root/install/Velkaro.exe"
# A listed folder that is a link, and a link inside a listed folder.
ln -s ../outside "$root/install/cache"
ln -s ../../outside "$root/install/data/linked"
