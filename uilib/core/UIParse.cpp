/*
 * Turns attribute strings into numbers, rectangles, sizes, flags, colours and DrawText style bits,
 * using wcstol, wcstoul and wcsstr for the scanning. ParseRect and ParseSize share ParseIntList,
 * and ParseColorAfterBlanks only trims the text before calling ParseColor. Null text yields zeros
 * or false and is not read, except in ApplyTextStyleAttribute, which reads both of its strings.
 */
#include "uilib/core/UIParse.h"

#include <cwchar>

namespace SkinUI {

void ParseIntList(const wchar_t* text, LONG* values, int count) {
    const wchar_t* p = text != nullptr ? text : L"";
    for (int i = 0; i < count; ++i) {
        wchar_t* end = nullptr;
        // wcstol skips leading white space, so "10, 20" gives 10 and 20. With no digits it returns
        // 0 and leaves end at p, yet one character is still skipped: "a,5" with a count of 2 gives
        // 0 and 0, and "1,2,3" with a count of 4 gives 1, 2, 3, 0.
        values[i] = std::wcstol(p, &end, 10);
        p = end;
        // The separator is skipped only when there is one: the terminator is never stepped over.
        if (*p != L'\0')
            ++p;
    }
}

RECT ParseRect(const wchar_t* text) {
    LONG values[4] = {};
    ParseIntList(text, values, 4);
    return RECT{values[0], values[1], values[2], values[3]};
}

SIZE ParseSize(const wchar_t* text) {
    LONG values[2] = {};
    ParseIntList(text, values, 2);
    return SIZE{values[0], values[1]};
}

bool ParseFlag(const wchar_t* text) {
    return text != nullptr && std::wcscmp(text, L"true") == 0;
}

DWORD ParseColor(const wchar_t* text) {
    if (text == nullptr)
        return 0;
    // wcstoul in base 16 also accepts a "0x" prefix; "#FF00FF00" gives 0xFF00FF00.
    if (*text == L'#')
        ++text;
    return static_cast<DWORD>(std::wcstoul(text, nullptr, 16));
}

DWORD ParseColorAfterBlanks(const wchar_t* text) {
    if (text == nullptr)
        return 0;
    // Every code unit from 1 up to the space is skipped, tabs and line breaks included.
    while (*text > L'\0' && *text <= L' ')
        ++text;
    return ParseColor(text);
}

bool ApplyTextStyleAttribute(const wchar_t* key, const wchar_t* value, UINT& style) {
    const auto has = [value](const wchar_t* word) { return std::wcsstr(value, word) != nullptr; };
    // The three words of one axis: the first clears both alignment bits, the others set theirs.
    const auto align = [&style, &has](const wchar_t* const words[3], UINT middle, UINT end) {
        // DT_LEFT and DT_TOP are zero, so the first word only clears. Words are matched as
        // substrings and checked in this fixed order, so "right left" ends up right-aligned.
        if (has(words[0]))
            style &= ~(middle | end);
        if (has(words[1])) {
            style &= ~end;
            style |= middle;
        }
        if (has(words[2])) {
            style &= ~middle;
            style |= end;
        }
    };
    static const wchar_t* const horizontal[3] = {L"left", L"center", L"right"};
    static const wchar_t* const vertical[3] = {L"top", L"vcenter", L"bottom"};
    if (std::wcscmp(key, L"align") == 0) {
        align(horizontal, DT_CENTER, DT_RIGHT);
    } else if (std::wcscmp(key, L"valign") == 0) {
        align(vertical, DT_VCENTER, DT_BOTTOM);
    } else if (std::wcscmp(key, L"endellipsis") == 0) {
        if (ParseFlag(value))
            style |= DT_END_ELLIPSIS;
        else
            style &= ~DT_END_ELLIPSIS;
    } else if (std::wcscmp(key, L"multiline") == 0) {
        if (ParseFlag(value)) {
            style &= ~DT_SINGLELINE;
            style |= DT_WORDBREAK;
        } else {
            // False sets DT_SINGLELINE but leaves DT_WORDBREAK as it was.
            style |= DT_SINGLELINE;
        }
    } else {
        return false;
    }
    return true;
}

} // namespace SkinUI
