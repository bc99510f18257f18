#pragma once
// The zip reader's input: an archive file opened by name (owned), or a memory block that stays the caller's.
// minizip reaches it through the I/O table of ZipSourceFunctions.

#include "foundation/UniqueHandle.h"

#include <ioapi.h>

enum class ZipSourceKind { None, File, Memory };

struct ZipSource {
    ZipSourceKind kind = ZipSourceKind::None;
    UniqueKernelHandle file;
    bool readError = false;
    // File position at which the archive starts; every offset is relative to it.
    ZPOS64_T fileStart = 0;
    const unsigned char* data = nullptr;
    ZPOS64_T size = 0;
    ZPOS64_T position = 0;
};

// Opens the archive file for reading (others may read too); false when it cannot be opened.
[[nodiscard]] bool OpenZipSource(ZipSource& source, const wchar_t* path);
// Reads from a memory block that must outlive the source.
void OpenZipSource(ZipSource& source, const void* data, unsigned size);
// Closes an owned file; forgets a memory block.
void CloseZipSource(ZipSource& source);

// Reads up to size bytes; the count read. A failed file read sets the error flag.
unsigned long ZipSourceRead(ZipSource& source, void* buffer, unsigned long size);
// Moves the position (ZLIB_FILEFUNC_SEEK_SET, _CUR or _END): 0, -1 on failure, 19 for an unknown origin.
long ZipSourceSeek(ZipSource& source, ZPOS64_T offset, int origin);
// The position relative to the archive's start, or (ZPOS64_T)-1.
ZPOS64_T ZipSourceTell(ZipSource& source);
// True when the last read of a file source failed.
bool ZipSourceHasError(const ZipSource& source);

// The minizip I/O table over ZipSource; pass the ZipSource* as the "path" of unzOpen2_64.
zlib_filefunc64_def ZipSourceFunctions();
