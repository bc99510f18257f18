/*
 * Turns an image description into drawing settings and an image selection. ParseImageDescription
 * walks the string pair by pair and hands each non-empty value to ApplyPair, which writes drawing
 * keys into the ImageDrawInfo and naming keys into the ImageSource. A string with no naming key
 * becomes the image name as a whole. TakeDescription decides whether a new description needs a
 * fresh parse, and Clear is the reset it uses.
 */
#include "uilib/core/ImageDescription.h"

#include "uilib/core/UIParse.h"

#include <cwchar>

namespace SkinUI {

namespace {

// Control characters and space count as blanks, but the terminating NUL does not, so skipping
// always stops at the end of the string.
bool IsBlank(wchar_t ch) {
    return ch > 0 && ch <= 32;
}

const wchar_t* SkipBlanks(const wchar_t* text) {
    while (IsBlank(*text))
        ++text;
    return text;
}

void ApplyPair(const CWideString& key, const CWideString& value, ImageDrawInfo& info, ImageSource& source,
               bool& named) {
    // A later naming key overrides an earlier one; a file key leaves typeGiven as an earlier res
    // or color key set it.
    if (key == L"file" || key == L"res" || key == L"color") {
        source.name = value;
        source.nameIsColor = key == L"color";
        if (!(key == L"file"))
            source.typeGiven = true;
        named = true;
    } else if (key == L"restype") {
        source.resourceType = value;
    } else if (key == L"dest") {
        info.dest = ParseRect(value.GetData());
    } else if (key == L"source") {
        info.source = ParseRect(value.GetData());
    } else if (key == L"corner" || key == L"scale9") {
        info.corner = ParseRect(value.GetData());
    } else if (key == L"mask") {
        source.mask = ParseColor(value.GetData());
    } else if (key == L"fade") {
        // Stored as a byte: a value above 255 wraps, as skins have always seen it.
        info.fade = static_cast<BYTE>(std::wcstol(value.GetData(), nullptr, 10));
    } else if (key == L"hole") {
        info.hole = value == L"true";
    } else if (key == L"xtiled") {
        info.xTiled = value == L"true";
    } else if (key == L"ytiled") {
        info.yTiled = value == L"true";
    } else if (key == L"hsl") {
        source.hsl = value == L"true";
    }
}

} // namespace

const wchar_t* ImageSource::LoadType() const {
    if (!typeGiven)
        return nullptr;
    return nameIsColor ? kColorImageType : resourceType.GetData();
}

void ImageDrawInfo::Clear() {
    description.Empty();
    imageName.Empty();
    loaded = false;
    image = nullptr;
    dest = RECT{0, 0, 0, 0};
    source = RECT{0, 0, 0, 0};
    corner = RECT{0, 0, 0, 0};
    fade = 255;
    hole = false;
    xTiled = false;
    yTiled = false;
}

bool ImageDrawInfo::TakeDescription(const CWideString& newDescription) {
    // The same description with an image already attached keeps the cached state and reports that
    // nothing changed.
    if (description == newDescription.GetData() && image != nullptr)
        return false;
    Clear();
    description = newDescription;
    return true;
}

void ParseImageDescription(const wchar_t* description, ImageDrawInfo& info, ImageSource& source) {
    if (description == nullptr)
        description = L"";
    bool named = false;
    const wchar_t* cursor = description;
    while (true) {
        cursor = SkipBlanks(cursor);
        const wchar_t* keyStart = cursor;
        while (*cursor != L'\0' && *cursor != L'=' && !IsBlank(*cursor))
            ++cursor;
        const CWideString key(keyStart, static_cast<int>(cursor - keyStart));
        cursor = SkipBlanks(cursor);
        // A plain name such as a.png reads as a key with no '=', so the loop stops at once and
        // named stays false.
        if (*cursor != L'=')
            break;
        cursor = SkipBlanks(cursor + 1);
        if (*cursor != L'\'')
            break;
        const wchar_t* valueStart = ++cursor;
        while (*cursor != L'\0' && *cursor != L'\'')
            ++cursor;
        if (*cursor != L'\'')
            break;
        const CWideString value(valueStart, static_cast<int>(cursor - valueStart));
        ++cursor;
        // Empty values are skipped, so file='' does not count as a name.
        if (!value.IsEmpty())
            ApplyPair(key, value, info, source, named);
        // Pairs must be separated by a blank; anything else after the closing quote, or the end of
        // the string, stops the parse.
        if (!IsBlank(*cursor))
            break;
        ++cursor;
    }
    if (!named)
        source.name = description;
}

} // namespace SkinUI
