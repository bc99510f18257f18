#pragma once
// The still-image decoder behind image loading: encoded bytes (PNG, JPEG, BMP, GIF...) in, the default image out as
// 8-bit red, green, blue, alpha, row by row from the top.

#include <windows.h>

#include <cstddef>

namespace SkinUI {

// The decoded pixels (width x height x 4 bytes, freed with FreeDecodedPixels), or NULL when the bytes are not a
// decodable image.
[[nodiscard]] BYTE* DecodeImageRgba(const BYTE* data, size_t size, int& width, int& height);
void FreeDecodedPixels(BYTE* pixels);

// Every frame of a GIF, each composed onto the full canvas: frameCount blocks of width x height x 4 bytes (red,
// green, blue, alpha 0 or 255) one after another, and in delays one delay per frame in milliseconds. Both are
// malloc'd and freed with std::free. NULL (and no delay table) when the bytes are not a decodable GIF.
[[nodiscard]] BYTE* DecodeGifFramesRgba(const BYTE* data, size_t size, int** delays, int& width, int& height,
                                        int& frameCount);

} // namespace SkinUI
