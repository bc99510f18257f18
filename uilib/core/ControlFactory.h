#pragma once
// The control factory: one new control per layout tag, made with the class's default constructor.

#include "uilib/core/UIControl.h"

#include <cstddef>
#include <cwchar>
#include <new>

namespace SkinUI {

// An extra factory that a program may register in CWindowManagerUI::GetControlFactories: a new control for the
// tag, or NULL for a tag it does not know.
using ControlFactoryProc = CControlUI* (*)(const wchar_t* tag);

// A new control for a tag: through the program's tag lookup when one is set, else CreateLibraryControl.
CControlUI* CreateControlByTag(const wchar_t* tag);

// A new control for a tag of the factory table (compared without regard to case), the library's own classes and
// the extended controls; NULL for any other tag. "TreeNode" is not in the table: the builder makes tree nodes.
CControlUI* CreateLibraryControl(const wchar_t* tag);

// A program whose build makes some tags into classes of its own, or into nothing, puts its lookup in front of the
// factory table: the lookup answers every tag, handing the tags it keeps to CreateLibraryControl. Set once at
// start-up; NULL goes back to the table alone.
void SetControlTagLookup(ControlFactoryProc lookup);

// One row of a factory table: a tag and what makes its control.
struct FactoryRow {
    const wchar_t* tag;
    CControlUI* (*create)();
};

template <class Control> CControlUI* MakeControl() {
    return new (std::nothrow) Control;
}

// A new control of the first row whose tag equals tag without regard to case; NULL when none does.
template <std::size_t N> CControlUI* CreateFromTable(const FactoryRow (&rows)[N], const wchar_t* tag) {
    if (tag == nullptr)
        return nullptr;
    for (const FactoryRow& row : rows) {
        if (_wcsicmp(row.tag, tag) == 0)
            return row.create();
    }
    return nullptr;
}

} // namespace SkinUI
