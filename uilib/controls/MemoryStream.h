#pragma once
// Image bytes as a COM stream, the form GDI+ reads images from.

#include <windows.h>

#include <objidl.h>

#include <vector>

namespace SkinUI {

// A stream over a movable global copy of bytes; the stream frees the block when it is released. NULL on failure.
IStream* CreateMemoryStream(const std::vector<BYTE>& bytes);

} // namespace SkinUI
