#pragma once
// The control factory: one new control per layout tag, made with the class's default constructor.

#include "uilib/core/UIControl.h"

namespace SkinUI {

// An extra factory that a program may register in CWindowManagerUI::GetControlFactories: a new control for the
// tag, or NULL for a tag it does not know.
using ControlFactoryProc = CControlUI* (*)(const wchar_t* tag);

// A new control for a tag of the factory table (compared without regard to case), the library's own classes and
// the extended controls; NULL for any other tag. "TreeNode" is not in the table: the builder makes tree nodes.
CControlUI* CreateControlByTag(const wchar_t* tag);

} // namespace SkinUI
