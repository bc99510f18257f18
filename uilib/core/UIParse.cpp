#include "uilib/core/UIParse.h"

#include <cwchar>

namespace SkinUI {

void ParseIntList(const wchar_t* text, LONG* values, int count) {
    const wchar_t* p = text != nullptr ? text : L"";
    for (int i = 0; i < count; ++i) {
        wchar_t* end = nullptr;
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

DWORD ParseColor(const wchar_t* text) {
    if (text == nullptr)
        return 0;
    if (*text == L'#')
        ++text;
    return static_cast<DWORD>(std::wcstoul(text, nullptr, 16));
}

DWORD ParseBackgroundColor(const wchar_t* text) {
    if (text == nullptr)
        return 0;
    while (*text > L'\0' && *text <= L' ')
        ++text;
    return ParseColor(text);
}

} // namespace SkinUI
