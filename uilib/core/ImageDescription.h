#pragma once
// Image-description strings ("bkimage", "normalimage" and every other image attribute): a plain image name, or
// key='value' pairs that select the image and say how it is drawn (dest, source, corner, fade, hole, tiling...).

#include "uilib/core/UIRender.h"
#include "uilib/core/WideString.h"

#include <windows.h>

namespace SkinUI {

// The resource type of the one-pixel images that "color" describes.
constexpr wchar_t kColorImageType[] = L"*COLOR*";

// What selects and loads the image of a description; the drawing keys go straight into the ImageDrawInfo.
struct ImageSource {
    // The value of the last "file", "res" or "color" key; the whole description when there was none.
    CWideString name;
    // The value of "restype".
    CWideString resourceType;
    // A "res" or "color" key occurred: the image is loaded with a resource type.
    bool typeGiven = false;
    // The last name key was "color".
    bool nameIsColor = false;
    DWORD mask = 0;
    bool hsl = false;

    // The type to load the image with: NULL for skin files, "*COLOR*" for a colour, else the "restype" value.
    const wchar_t* LoadType() const;
};

// Parses description, writing dest, source, corner, fade, hole and the tiling flags into info as they occur and
// the image selection into source. Malformed pairs end the parse; what was read before them stays.
void ParseImageDescription(const wchar_t* description, ImageDrawInfo& info, ImageSource& source);

} // namespace SkinUI
