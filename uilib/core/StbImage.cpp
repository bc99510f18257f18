// The one translation unit that carries stb_image's implementation (decoding skin images from memory).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#include <stb_image.h>
#pragma GCC diagnostic pop

#include "uilib/core/ImageDecoder.h"

#include <climits>

namespace SkinUI {

BYTE* DecodeImageRgba(const BYTE* data, size_t size, int& width, int& height) {
    if (data == nullptr || size == 0 || size > static_cast<size_t>(INT_MAX))
        return nullptr;
    int channels = 0;
    return stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 4);
}

void FreeDecodedPixels(BYTE* pixels) {
    stbi_image_free(pixels);
}

} // namespace SkinUI
