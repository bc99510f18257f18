/*
 * Maps one "item..." attribute onto a ListItemStyle field and tells the owner what it must do
 * next. Names compare exactly and with case. The repaint lambda stores a value and always asks for
 * a repaint, even when the value is unchanged. The image lambda hands the description to the
 * ImageDrawInfo and asks for a repaint only when TakeDescription returns true.
 */
#include "uilib/controls/ListItemStyleAttributes.h"

#include "uilib/core/UIParse.h"

#include <cstdlib>
#include <cwchar>

namespace SkinUI {

ItemStyleChange ApplyItemStyleAttribute(const wchar_t* name, const wchar_t* value, ListItemStyle& style) {
    const auto is = [name](const wchar_t* key) { return std::wcscmp(name, key) == 0; };
    const auto repaint = [](auto& field, auto newValue) {
        field = newValue;
        return ItemStyleChange::Repaint;
    };
    const auto image = [value](ImageDrawInfo& info) {
        return info.TakeDescription(CWideString(value)) ? ItemStyleChange::Repaint : ItemStyleChange::Stored;
    };
    if (is(L"itemheight")) {
        // Numbers are read in base 10 by wcstol, which stops at the first non-digit: "24px" gives
        // 24, and text with no leading number gives 0.
        style.itemHeight = static_cast<int>(std::wcstol(value, nullptr, 10));
        return ItemStyleChange::Stored;
    }
    if (is(L"itemfont")) {
        style.font = static_cast<int>(std::wcstol(value, nullptr, 10));
        return ItemStyleChange::Stored;
    }
    if (is(L"itemtextpadding")) {
        style.textPadding = ParseRect(value);
        // Padding changes the rows' measured size, so it asks for a layout rather than a repaint.
        return ItemStyleChange::Relayout;
    }
    if (is(L"itemtextcolor"))
        return repaint(style.textColor, ParseColor(value));
    if (is(L"itembkcolor"))
        return repaint(style.bkColor, ParseColor(value));
    if (is(L"itembkimage"))
        return image(style.bkImage);
    if (is(L"itemaltbk"))
        return repaint(style.alternateBk, ParseFlag(value));
    if (is(L"itemselectedtextcolor"))
        return repaint(style.selectedTextColor, ParseColor(value));
    if (is(L"itemselectedbkcolor"))
        return repaint(style.selectedBkColor, ParseColor(value));
    if (is(L"itemselectedimage"))
        return image(style.selectedImage);
    if (is(L"itemhottextcolor"))
        return repaint(style.hotTextColor, ParseColor(value));
    if (is(L"itemhotbkcolor"))
        return repaint(style.hotBkColor, ParseColor(value));
    if (is(L"itemhotimage"))
        return image(style.hotImage);
    if (is(L"itemdisabledtextcolor"))
        return repaint(style.disabledTextColor, ParseColor(value));
    if (is(L"itemdisabledbkcolor"))
        return repaint(style.disabledBkColor, ParseColor(value));
    if (is(L"itemdisabledimage"))
        return image(style.disabledImage);
    if (is(L"itemvlinesize"))
        return repaint(style.vLineSize, static_cast<int>(std::wcstol(value, nullptr, 10)));
    if (is(L"itemvlinecolor"))
        return repaint(style.vLineColor, ParseColor(value));
    if (is(L"itemhlinesize"))
        return repaint(style.hLineSize, static_cast<int>(std::wcstol(value, nullptr, 10)));
    if (is(L"itemhlinecolor"))
        return repaint(style.hLineColor, ParseColor(value));
    if (is(L"itemshowhtml")) {
        // Unlike the other flags, this one reports only a real change: setting the current value
        // again is just Stored.
        const bool showHtml = ParseFlag(value);
        if (showHtml == style.showHtml)
            return ItemStyleChange::Stored;
        style.showHtml = showHtml;
        return ItemStyleChange::Relayout;
    }
    // Any name not listed, including one that differs only in case, is left to the owner.
    return ItemStyleChange::Unknown;
}

} // namespace SkinUI
