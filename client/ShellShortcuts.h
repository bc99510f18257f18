#pragma once
// The shell's folders and shortcut files, and the seam through which the uninstall entry reaches them.

#include <string>

// The desktop's file-system path (CSIDL_DESKTOP through its item list); "" when the shell cannot say.
std::wstring GetDesktopFolder();

// The current user's start-menu folder (CSIDL_STARTMENU, not created); "" when it is not found.
std::wstring GetStartMenuFolder();

// Writes a shell link at linkPath whose only setting is its target (no arguments, working folder, icon or
// description, so the shell shows the target's own icon). 1 when the link file was saved, else 0 (logged).
int CreateShortcut(const std::wstring& target, const std::wstring& linkPath);

// What the uninstall entry's migration asks of the shell; tests put scratch folders in its place.
class ShortcutShell {
public:
    virtual ~ShortcutShell() = default;
    virtual std::wstring DesktopFolder() = 0;
    virtual std::wstring StartMenuFolder() = 0;
    virtual int CreateShortcut(const std::wstring& target, const std::wstring& linkPath) = 0;
};

// The running user's own shell: the three functions above.
ShortcutShell& SystemShortcutShell();
