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
#include <cstdint>
#include <cstring>
#include <cstdlib>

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

// The frame loop of the library's own animated-GIF loader, with one difference: a frame whose predecessor is
// disposed "restore to previous" is given the canvas as it was before that predecessor (the frame two back). The
// library's loop points two frames before the start of its output instead, which reads outside the buffer.
BYTE* DecodeGifFramesRgba(const BYTE* data, size_t size, int** delays, int& width, int& height, int& frameCount) {
    *delays = nullptr;
    frameCount = 0;
    if (data == nullptr || size == 0 || size > static_cast<size_t>(INT_MAX))
        return nullptr;
    stbi__context context;
    stbi__start_mem(&context, data, static_cast<int>(size));
    if (!stbi__gif_test(&context))
        return nullptr;
    stbi__gif gif;
    std::memset(&gif, 0, sizeof(gif));
    BYTE* frames = nullptr;
    int* table = nullptr;
    size_t stride = 0;
    int count = 0;
    bool failed = false;
    while (true) {
        BYTE* twoBack = count >= 2 ? frames + (count - 2) * stride : nullptr;
        int channels = 0;
        BYTE* frame = stbi__gif_load_next(&context, &gif, &channels, 4, twoBack);
        if (frame == nullptr || frame == reinterpret_cast<BYTE*>(&context))
            break;
        stride = static_cast<size_t>(gif.w) * static_cast<size_t>(gif.h) * 4;
        if (stride > SIZE_MAX / static_cast<size_t>(count + 1)) {
            failed = true;
            break;
        }
        auto* grown = static_cast<BYTE*>(std::realloc(frames, (count + 1) * stride));
        auto* grownTable =
            grown != nullptr ? static_cast<int*>(std::realloc(table, (count + 1) * sizeof(int))) : nullptr;
        if (grown != nullptr)
            frames = grown;
        if (grownTable != nullptr)
            table = grownTable;
        if (grown == nullptr || grownTable == nullptr) {
            failed = true;
            break;
        }
        std::memcpy(frames + count * stride, frame, stride);
        table[count] = gif.delay;
        ++count;
    }
    std::free(gif.out);
    std::free(gif.history);
    std::free(gif.background);
    if (failed || count == 0) {
        std::free(frames);
        std::free(table);
        return nullptr;
    }
    width = gif.w;
    height = gif.h;
    frameCount = count;
    *delays = table;
    return frames;
}

} // namespace SkinUI
