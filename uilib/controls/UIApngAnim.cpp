/*
 * Loads an animated PNG into the GIF control's frame list. The renderer decodes every frame into
 * one block, which is freed when loading returns, and the composer hands each composed canvas to a
 * callback that makes it a bitmap frame. Setting the background image starts playback only when
 * the replace reports a loaded image.
 */
#include "uilib/controls/UIApngAnim.h"

#include "uilib/controls/ApngCompose.h"
#include "uilib/core/UIRender.h"

#include <cwchar>
#include <memory>

namespace SkinUI {

namespace {

// Frees the decoded block through the renderer, so every return path of the load lets go of it.
struct DecodedBlockDeleter {
    void operator()(BYTE* block) const { CRenderer::FreeDecodedFrames(block); }
};

} // namespace

void* CApngAnimUI::AsInterface(const wchar_t* name) {
    if (name != nullptr && std::wcscmp(name, L"ApngAnim") == 0)
        return this;
    return CGifAnimUI::AsInterface(name);
}

void CApngAnimUI::SetBkImage(const CWideString& description) {
    if (ReplaceImage(description) == ImageChange::Loaded)
        StartLoadedImage();
}

bool CApngAnimUI::LoadFromMemory(const BYTE* data, DWORD size, DWORD mask) {
    // The old frames go first, so a failed decode also leaves no frames.
    DeleteFrames();
    const ApngFrameRecord* records = nullptr;
    int width = 0;
    int height = 0;
    uint32_t frameCount = 0;
    uint32_t playCount = 0;
    bool defaultIsNotFrame = false;
    const std::unique_ptr<BYTE, DecodedBlockDeleter> block(
        CRenderer::LoadApngFrames(data, size, records, width, height, frameCount, playCount, defaultIsNotFrame));
    if (!block)
        return false;
    m_width = width;
    m_height = height;
    // A play count beyond int's range reads as negative: it plays without end, as 0 does.
    m_loopCount = static_cast<int>(playCount);
    // A still PNG keeps its size and loop count but gets no frames.
    if (frameCount == 0)
        return true;
    const bool composed =
        ComposeApngFrames(block.get(), width, height, records, frameCount, defaultIsNotFrame,
                          [&](int index, const ApngFrameRecord& record, int delayMs, const BYTE* canvas) {
                              const HBITMAP bitmap = CreateFrameBitmap(canvas, width, height, mask);
                              if (bitmap == nullptr)
                                  return false;
                              auto frame = std::make_unique<ApngFrame>(index, bitmap, delayMs, record);
                              // The list takes the raw pointer; ownership is released to it only
                              // after Add succeeds, otherwise the unique_ptr deletes the frame.
                              if (!m_frames.Add(frame.get()))
                                  return false;
                              frame.release();
                              return true;
                          });
    // A callback returning false stops composing; the frames added up to then are deleted, so a
    // failure leaves none.
    if (!composed)
        DeleteFrames();
    return composed;
}

HBITMAP CApngAnimUI::CreateFrameBitmap(const BYTE* canvas, int width, int height, DWORD mask) {
    return CRenderer::CreatePremultipliedBitmap(canvas, width, height, mask);
}

} // namespace SkinUI
