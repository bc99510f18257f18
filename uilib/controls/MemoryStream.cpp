/*
 * Copies bytes into a movable global block and wraps it in a COM stream; each failure frees the
 * block and gives null.
 */
#include "uilib/controls/MemoryStream.h"

#include <cstring>

namespace SkinUI {

IStream* CreateMemoryStream(const std::vector<BYTE>& bytes) {
    const HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (block == nullptr)
        return nullptr;
    void* target = ::GlobalLock(block);
    if (target == nullptr) {
        ::GlobalFree(block);
        return nullptr;
    }
    std::memcpy(target, bytes.data(), bytes.size());
    ::GlobalUnlock(block);
    IStream* stream = nullptr;
    // TRUE hands the block to the stream, which frees it on release.
    if (FAILED(::CreateStreamOnHGlobal(block, TRUE, &stream))) {
        ::GlobalFree(block);
        return nullptr;
    }
    return stream;
}

} // namespace SkinUI
