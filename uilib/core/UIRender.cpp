// CRenderer: image loading, HSL adjustment and image descriptions.
#include "uilib/core/UIRender.h"

#include "uilib/core/ImageDecoder.h"
#include "uilib/core/ImageDescription.h"
#include "uilib/core/RenderPrimitives.h"
#include "uilib/core/SkinFile.h"
#include "uilib/core/WindowManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

namespace SkinUI {

namespace {

// Lets unique_ptr hand the decoder's pixel block back through FreeDecodedPixels, so every early
// return in LoadImage frees it.
struct DecodedPixelsDeleter {
    void operator()(BYTE* pixels) const { FreeDecodedPixels(pixels); }
};

// Each failing step returns with bytes untouched, which the caller reads as not found. The bytes
// are copied out of the module's resource memory.
void ReadResource(ResourceRef name, const wchar_t* type, std::vector<BYTE>& bytes) {
    const HINSTANCE module = CWindowManagerUI::GetResourceModule();
    const HRSRC resource = ::FindResourceW(module, name.AsResourceName(), type);
    if (resource == nullptr)
        return;
    const DWORD size = ::SizeofResource(module, resource);
    const HGLOBAL loaded = ::LoadResource(module, resource);
    const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (data == nullptr || size == 0)
        return;
    const auto* first = static_cast<const BYTE*>(data);
    bytes.assign(first, first + size);
}

// The encoded bytes of a resource, or of a skin file or plain file of that name.
void ReadImageBytes(ResourceRef name, const wchar_t* type, std::vector<BYTE>& bytes) {
    // A resource is tried only when a type is given, and a numeric name has no text to fall back
    // on as a file. A failed skin or file read discards any partial bytes.
    if (type != nullptr)
        ReadResource(name, type, bytes);
    if (bytes.empty() && !name.IsNumber() && !ReadSkinImageBytes(name.GetText(), type == nullptr, bytes))
        bytes.clear();
}

// Premultiplies the RGBA source into the BGRA DIB pixels and clears the pixels that equal the mask (compared
// after conversion, alpha included); whether any pixel is now translucent.
bool ConvertPixels(const BYTE* source, BYTE* pixels, size_t count, DWORD mask) {
    bool hasAlpha = false;
    for (size_t i = 0; i < count; ++i) {
        const BYTE* in = source + i * 4;
        BYTE* out = pixels + i * 4;
        const BYTE alpha = in[3];
        out[3] = alpha;
        if (alpha < 255) {
            // Premultiplying, for example red 200 at alpha 128, gives 200*128/255 = 100. The
            // source is RGBA and the output BGRA, so red and blue trade places.
            out[0] = static_cast<BYTE>(in[2] * alpha / 255);
            out[1] = static_cast<BYTE>(in[1] * alpha / 255);
            out[2] = static_cast<BYTE>(in[0] * alpha / 255);
            hasAlpha = true;
        } else {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        DWORD value = 0;
        std::memcpy(&value, out, 4);
        // The mask is compared as a little-endian value of the BGRA bytes, so it takes the form
        // 0xAARRGGBB of the already premultiplied pixel.
        if (value == mask) {
            std::memset(out, 0, 4);
            hasAlpha = true;
        }
    }
    return hasAlpha;
}

// For example, shift 16 of 0xFF336699 gives 0x33/255 = 0.2.
float ColorByte(DWORD color, int shift) {
    return static_cast<float>((color >> shift) & 0xFF) / 255.0f;
}

// Clamps to 0..255 and truncates: 0.5 gives 127.5, which becomes 127.
DWORD ToByte(float value) {
    const float scaled = value * 255.0f;
    if (scaled <= 0.0f)
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<DWORD>(scaled);
}

// t is wrapped into 0..1 only once. For example, with l = 0.5 and s = 1, p = 0 and q = 1: at hue
// 0, red t = 1/3 gives q = 1, green t = 0 gives p = 0, and blue t = -1/3 wraps to 2/3 and gives p
// = 0, so the result is pure red.
float HueToChannel(float p, float q, float t) {
    if (t < 0.0f)
        t += 1.0f;
    else if (t > 1.0f)
        t -= 1.0f;
    if (6.0f * t < 1.0f)
        return p + (q - p) * 6.0f * t;
    if (2.0f * t < 1.0f)
        return q;
    if (3.0f * t < 2.0f)
        return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    return p;
}

bool IsNeutralHsl(short hue, short saturation, short lightness) {
    return hue == 180 && saturation == 100 && lightness == 100;
}

// The colour bytes of target replaced by the adjusted colour of source; target's alpha byte stays.
void AdjustInto(DWORD source, DWORD& target, short hue, short saturation, short lightness) {
    float h = 0.0f;
    float s = 0.0f;
    float l = 0.0f;
    CRenderer::RgbToHsl(source, h, s, l);
    // Hue 200 turns the colour by +20 degrees. A result of zero or below wraps once: h = 10 with
    // hue 0 gives -170, which becomes 190.
    h += static_cast<float>(hue - 180);
    if (h <= 0.0f)
        h += 360.0f;
    // The scaling is not clamped here; ToByte clamps the final channel bytes.
    s = s * saturation / 100.0f;
    l = l * lightness / 100.0f;
    CRenderer::HslToRgb(target, h, s, l);
}

} // namespace

// ---- HSL adjustment ------------------------------------------------------------------------------------------------

void CRenderer::RgbToHsl(DWORD color, float& hue, float& saturation, float& lightness) {
    const float red = ColorByte(color, 16);
    const float green = ColorByte(color, 8);
    const float blue = ColorByte(color, 0);
    const float maximum = std::max({red, green, blue});
    const float minimum = std::min({red, green, blue});
    lightness = (maximum + minimum) / 2.0f;
    // A grey has no hue or saturation; both stay 0 and only the lightness is set.
    if (maximum == minimum) {
        hue = 0.0f;
        saturation = 0.0f;
        return;
    }
    const float delta = maximum - minimum;
    float sector = 0.0f;
    // The sector is chosen by which channel is smallest. Pure red (1, 0, 0) takes the green
    // branch: 5 - (0 - 1)/1 = 6, which wraps to 0, giving 0 degrees. Pure green takes the red
    // branch: 3 - 1 = 2, giving 120 degrees.
    if (red == minimum)
        sector = 3.0f - (green - blue) / delta;
    else if (green == minimum)
        sector = 5.0f - (blue - red) / delta;
    else
        sector = 1.0f - (red - green) / delta;
    if (sector >= 6.0f)
        sector -= 6.0f;
    hue = 60.0f * sector;
    saturation = 2.0f * lightness <= 1.0f ? delta / (maximum + minimum) : delta / (2.0f - maximum - minimum);
}

void CRenderer::HslToRgb(DWORD& color, float hue, float saturation, float lightness) {
    const float h = hue / 360.0f;
    // The usual HSL helpers: q is the upper channel bound and p the lower. Red and blue are read a
    // third of a turn either side of the hue.
    const float q =
        2.0f * lightness < 1.0f ? lightness * (saturation + 1.0f) : lightness + saturation - lightness * saturation;
    const float p = 2.0f * lightness - q;
    const DWORD red = ToByte(HueToChannel(p, q, h + 1.0f / 3.0f));
    const DWORD green = ToByte(HueToChannel(p, q, h));
    const DWORD blue = ToByte(HueToChannel(p, q, h - 1.0f / 3.0f));
    // Only the colour bytes are replaced; the incoming alpha byte stays.
    color = (color & 0xFF000000) | red << 16 | green << 8 | blue;
}

DWORD CRenderer::AdjustColorHsl(DWORD color, short hue, short saturation, short lightness) {
    if (IsNeutralHsl(hue, saturation, lightness))
        return color;
    // source is passed by value before target is written, so adjusting a colour into itself is
    // sound.
    AdjustInto(color, color, hue, saturation, lightness);
    return color;
}

void CRenderer::AdjustImageHsl(bool apply, LoadedImage* image, short hue, short saturation, short lightness) {
    if (image == nullptr || !image->usesHsl || image->bitmap == nullptr || image->pixels == nullptr ||
        image->unadjustedPixels == nullptr)
        return;
    const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    if (!apply || IsNeutralHsl(hue, saturation, lightness)) {
        std::memcpy(image->pixels, image->unadjustedPixels, count * 4);
        return;
    }
    // Each pixel is recomputed from the unadjusted copy, not from the current pixels, so repeated
    // adjustments do not pile up. The target is read from the current pixels so that its alpha
    // byte is kept.
    for (size_t i = 0; i < count; ++i) {
        DWORD source = 0;
        DWORD target = 0;
        std::memcpy(&source, image->unadjustedPixels + i * 4, 4);
        std::memcpy(&target, image->pixels + i * 4, 4);
        AdjustInto(source, target, hue, saturation, lightness);
        std::memcpy(image->pixels + i * 4, &target, 4);
    }
}

// ---- images ---------------------------------------------------------------------------------------------------------

HBITMAP CRenderer::CreateArgbBitmap(HDC dc, int width, int height, BYTE** bits) {
    void* pixels = nullptr;
    // A positive height gives a bottom-up DIB. bits receives NULL when the bitmap fails.
    const HBITMAP bitmap = CreateDib32(dc, width, height, &pixels);
    if (bits != nullptr)
        *bits = bitmap != nullptr ? static_cast<BYTE*>(pixels) : nullptr;
    return bitmap;
}

HBITMAP CRenderer::CreatePremultipliedBitmap(const BYTE* rgba, int width, int height, DWORD mask, BYTE** pixels,
                                             bool* hasAlpha) {
    if (rgba == nullptr || width <= 0 || height <= 0)
        return nullptr;
    void* bits = nullptr;
    // A negative height makes the DIB top-down, so the rgba rows copy across in order.
    const HBITMAP bitmap = CreateDib32(nullptr, width, -height, &bits);
    // A bitmap without bits is of no use, so it is deleted rather than returned.
    if (bitmap == nullptr || bits == nullptr) {
        if (bitmap != nullptr)
            ::DeleteObject(bitmap);
        return nullptr;
    }
    const bool translucent =
        ConvertPixels(rgba, static_cast<BYTE*>(bits), static_cast<size_t>(width) * static_cast<size_t>(height), mask);
    if (pixels != nullptr)
        *pixels = static_cast<BYTE*>(bits);
    if (hasAlpha != nullptr)
        *hasAlpha = translucent;
    return bitmap;
}

BYTE* CRenderer::LoadGifFrames(const BYTE* data, DWORD size, int** delays, int* width, int* height, int* frameCount,
                               int* loopCount) {
    *loopCount = 0;
    return DecodeGifFramesRgba(data, size, delays, *width, *height, *frameCount);
}

void CRenderer::FreeDecodedFrames(void* block) {
    // std::free ignores NULL.
    std::free(block);
}

LoadedImage* CRenderer::LoadImage(ResourceRef name, const wchar_t* type, DWORD mask) {
    int width = 0;
    int height = 0;
    std::unique_ptr<BYTE, DecodedPixelsDeleter> decoded;
    BYTE colorPixel[4] = {};
    const BYTE* source = nullptr;
    if (type != nullptr && std::wcscmp(type, kColorImageType) == 0) {
        const wchar_t* text = name.IsNumber() ? L"" : name.GetText();
        if (*text == L'#')
            ++text;
        const DWORD argb = static_cast<DWORD>(std::wcstoul(text, nullptr, 16));
        // The colour is laid out as RGBA for CreatePremultipliedBitmap: #80FF0000 becomes R 0xFF,
        // G 0, B 0, A 0x80, premultiplied to 0x80800000.
        colorPixel[0] = static_cast<BYTE>(argb >> 16);
        colorPixel[1] = static_cast<BYTE>(argb >> 8);
        colorPixel[2] = static_cast<BYTE>(argb);
        colorPixel[3] = static_cast<BYTE>(argb >> 24);
        width = 1;
        height = 1;
        source = colorPixel;
    } else {
        std::vector<BYTE> bytes;
        ReadImageBytes(name, type, bytes);
        if (bytes.empty())
            return nullptr;
        // The decoded block stays owned by the unique_ptr and is freed on return, after the DIB
        // has copied its pixels.
        decoded.reset(DecodeImageRgba(bytes.data(), bytes.size(), width, height));
        if (!decoded || width <= 0 || height <= 0)
            return nullptr;
        source = decoded.get();
    }

    BYTE* pixels = nullptr;
    bool hasAlpha = false;
    const HBITMAP bitmap = CreatePremultipliedBitmap(source, width, height, mask, &pixels, &hasAlpha);
    if (bitmap == nullptr)
        return nullptr;

    // usesHsl, resourceType, mask and unadjustedPixels keep their defaults here.
    auto* image = new LoadedImage;
    image->bitmap = bitmap;
    image->pixels = pixels;
    image->width = width;
    image->height = height;
    image->hasAlpha = hasAlpha;
    return image;
}

void CRenderer::FreeImage(LoadedImage* image, bool deleteRecord) {
    if (image == nullptr)
        return;
    if (image->bitmap != nullptr) {
        // As ReleaseDrawnBitmap requires, the bitmap is released from any paint DC before it is
        // deleted.
        ReleaseDrawnBitmap(image->bitmap);
        ::DeleteObject(image->bitmap);
    }
    image->bitmap = nullptr;
    // The pixels belong to the DIB section, so they are only cleared here, while the unadjusted
    // copy is a separate array and is deleted. With deleteRecord false the emptied record stays
    // for reuse.
    image->pixels = nullptr;
    delete[] image->unadjustedPixels;
    image->unadjustedPixels = nullptr;
    if (deleteRecord)
        delete image;
}

bool CRenderer::DrawImageDescription(HDC dc, CWindowManagerUI* manager, const RECT& rect, const RECT& paintRect,
                                     ImageDrawInfo& info) {
    if (manager == nullptr)
        return true;
    if (info.image == nullptr) {
        // A failed image stays failed until the control assigns its description again (which clears the record).
        if (info.loaded)
            return false;
        // Marked before parsing, so an empty or failing description is not tried again at every
        // paint.
        info.loaded = true;
        if (info.description.IsEmpty())
            return false;
        ImageSource source;
        ParseImageDescription(info.description.GetData(), info, source);
        info.imageName = source.name;
        LoadedImage* image = manager->GetImageEx(source.name.GetData(), source.LoadType(), source.mask, source.hsl);
        if (image == nullptr)
            return false;
        info.image = image;
        // An all-zero source rectangle means the whole image.
        if (info.source.left == 0 && info.source.top == 0 && info.source.right == 0 && info.source.bottom == 0)
            info.source = RECT{0, 0, image->width, image->height};
    }
    // The source rectangle is clamped to the image on every call: a right edge of 500 on an image
    // 300 wide becomes 300.
    info.source.right = std::min<LONG>(info.source.right, info.image->width);
    info.source.bottom = std::min<LONG>(info.source.bottom, info.image->height);
    if (dc == nullptr)
        return true;

    RECT dest = rect;
    const RECT& d = info.dest;
    // dest offsets are relative to the control, and only the right and bottom edges are kept
    // inside it. With rect (100,50,300,150) and dest (10,10,60,40) the result is (110,60,160,90).
    if (d.left != 0 || d.top != 0 || d.right != 0 || d.bottom != 0) {
        dest.left = rect.left + d.left;
        dest.top = rect.top + d.top;
        dest.right = std::min(rect.left + d.right, rect.right);
        dest.bottom = std::min(rect.top + d.bottom, rect.bottom);
    }
    RECT inControl = {};
    RECT inPaint = {};
    // Drawing happens only when dest meets both the control and the paint area; the result is true
    // either way.
    if (::IntersectRect(&inControl, &dest, &rect) && ::IntersectRect(&inPaint, &dest, &paintRect)) {
        DrawImage(dc, info.image->bitmap, dest, paintRect, info.source, info.corner, info.image->hasAlpha, info.fade,
                  info.hole, info.xTiled, info.yTiled);
    }
    return true;
}

} // namespace SkinUI
