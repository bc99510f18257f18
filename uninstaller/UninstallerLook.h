#pragma once
// The uninstaller's message boxes: the shared box in the uninstaller's look (no taskbar button, white title,
// orange-bordered buttons), titled "卸载向导", 335 x 255.

#include "client/MessageBox.h"

#include <string>

const MessageBoxLook& UninstallerMessageBoxLook();

// Shows text with "确定" (buttons 1) or "确定" and "取消" (buttons 2), without an owner; 0 closed, 1 "确定",
// 2 "取消".
int ShowUninstallerMessage(const std::wstring& text, int buttons);
