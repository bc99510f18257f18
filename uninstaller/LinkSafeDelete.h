#pragma once
// Deleting an installed file or folder without ever reaching through a link: the uninstaller runs with
// administrator rights, and a folder of the installation that is a symbolic link or a junction may point anywhere.

#include <string>

// Deletes what path names, taken literally (no wildcards): a file, a folder with everything inside it, or a link
// (symbolic link or junction), which goes as a link while what it points at stays untouched; a link met inside a
// folder is treated the same way. True when nothing of it is left.
bool DeleteWithoutFollowingLinks(const std::wstring& path);

// Whether one of the folders between base (ending in "\", not itself checked) and the last piece of the relative
// path is a link: deleting through it would reach outside base.
bool PassesThroughLink(const std::wstring& base, const std::wstring& relative);
