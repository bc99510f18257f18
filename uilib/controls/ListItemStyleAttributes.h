#pragma once
// The "item..." attributes that every row owner (the list, the combo box) reads into its ListItemStyle.

#include "uilib/controls/UIListInterfaces.h"

namespace SkinUI {

// What the owner does after a row-style attribute was applied.
enum class ItemStyleChange {
    // Not one of the shared row-style names: the owner handles it itself.
    Unknown,
    // Stored; the rows read it at their next measure and paint.
    Stored,
    // The owner repaints.
    Repaint,
    // The rows measure again: the owner lays out again.
    Relayout,
};

// Applies "itemheight", "itemfont", "itemtextpadding", the colours, images and flags of the row states, the grid
// lines and "itemshowhtml" to style. An image keeps its record when the description is unchanged and loaded.
ItemStyleChange ApplyItemStyleAttribute(const wchar_t* name, const wchar_t* value, ListItemStyle& style);

} // namespace SkinUI
