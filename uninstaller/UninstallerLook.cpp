/*
 * Keeps the uninstaller's one message-box look and shows every uninstaller message through the
 * shared message box with that look, no owner window and a fixed 335 x 255 size.
 */
#include "uninstaller/UninstallerLook.h"

#include "uninstaller/UninstallerUtil.h"

namespace {

constexpr DWORD kOrange = 0xFFF89921;

// Aggregate initialisation is positional, so these values must stay in the order of
// MessageBoxLook's fields.
const MessageBoxLook kUninstallerLook = {
    WS_EX_TOOLWINDOW,
    kUninstallerTitle,
    40,
    {280, 40},
    0xFFFFFFFF,
    {15, 0, 0, 0},
    L"btn/close_btn.png",
    {10, 10, 0, 0},
    false,
    {0, 0},
    {0, -30, 0, 0},
    50,
    {{100, 30}, L"", kOrange, 0, 0, {3, 3}, -1},
    {{100, 30}, L"", 0, kOrange, 1, {3, 3}, -1},
    20,
};

} // namespace

const MessageBoxLook& UninstallerMessageBoxLook() {
    return kUninstallerLook;
}

int ShowUninstallerMessage(const std::wstring& text, int buttons) {
    return ShowMessageBoxEx(nullptr, kUninstallerTitle, text, true, buttons, L"确定", L"取消", 335, 255,
                            kUninstallerLook);
}
