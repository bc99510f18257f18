/*
 * Gives minizip a read-only stream over one ZipSource record, backed either by an archive file
 * opened by path or by a caller's memory block. OpenZipSource fills the record. ZipSourceRead,
 * ZipSourceSeek and ZipSourceTell then share its position, and ZipSourceHasError reports the last
 * file read. The read, seek, tell and error callbacks in ZipSourceFunctions forward to these
 * through the ZipSource* that unzOpen2_64 receives as its path. Both openers call CloseZipSource
 * first, so reopening drops the previous file or block.
 */
#include "foundation/ZipSource.h"

bool OpenZipSource(ZipSource& source, const wchar_t* path) {
    CloseZipSource(source);
    if (path == nullptr)
        return false;
    UniqueKernelHandle file(
        ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    // The current pointer becomes fileStart: absolute seeks add it and tells subtract it, so
    // minizip sees offsets from the archive's start.
    LARGE_INTEGER zero{};
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(file.get(), zero, &start, FILE_CURRENT))
        return false;
    source.kind = ZipSourceKind::File;
    source.file = std::move(file);
    source.fileStart = static_cast<ZPOS64_T>(start.QuadPart);
    return true;
}

void OpenZipSource(ZipSource& source, const void* data, unsigned size) {
    CloseZipSource(source);
    source.kind = ZipSourceKind::Memory;
    source.data = static_cast<const unsigned char*>(data);
    source.size = size;
}

void CloseZipSource(ZipSource& source) {
    source.file.reset();
    source.kind = ZipSourceKind::None;
    source.readError = false;
    source.fileStart = 0;
    source.data = nullptr;
    source.size = 0;
    source.position = 0;
}

unsigned long ZipSourceRead(ZipSource& source, void* buffer, unsigned long size) {
    if (source.kind == ZipSourceKind::File) {
        DWORD read = 0;
        // A failure sets readError for ErrorStream, and the next successful read clears it, so the
        // flag reflects only the last read.
        if (!::ReadFile(source.file.get(), buffer, size, &read, nullptr)) {
            source.readError = true;
            return 0;
        }
        source.readError = false;
        return read;
    }
    // Reading at or past the end of a block returns 0 without an error, since ZipSourceHasError is
    // false for memory sources.
    if (source.kind != ZipSourceKind::Memory || source.position >= source.size)
        return 0;
    const ZPOS64_T left = source.size - source.position;
    // Clamped to what remains: with size 100, position 90 and a request of 16, ten bytes are
    // copied and the position ends at 100.
    const unsigned long count = left < size ? static_cast<unsigned long>(left) : size;
    ::memcpy(buffer, source.data + source.position, count);
    source.position += count;
    return count;
}

long ZipSourceSeek(ZipSource& source, ZPOS64_T offset, int origin) {
    if (origin != ZLIB_FILEFUNC_SEEK_SET && origin != ZLIB_FILEFUNC_SEEK_CUR && origin != ZLIB_FILEFUNC_SEEK_END)
        return 19;
    if (source.kind == ZipSourceKind::File) {
        LARGE_INTEGER distance{};
        DWORD method = FILE_BEGIN;
        if (origin == ZLIB_FILEFUNC_SEEK_SET) {
            // Only absolute seeks are shifted by fileStart; current and end moves are already
            // relative to the pointer.
            distance.QuadPart = static_cast<LONGLONG>(source.fileStart + offset);
        } else {
            // minizip passes backward moves from the end as a wrapped unsigned offset.
            distance.QuadPart = static_cast<LONGLONG>(offset);
            method = origin == ZLIB_FILEFUNC_SEEK_CUR ? FILE_CURRENT : FILE_END;
        }
        return ::SetFilePointerEx(source.file.get(), distance, nullptr, method) ? 0 : -1;
    }
    if (source.kind != ZipSourceKind::Memory)
        return -1;
    ZPOS64_T base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = source.position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = source.size;
    // With size 100, SEEK_END and offset 2^64 - 22, the sum wraps to 78; any target past size is
    // refused, so position never exceeds size.
    const ZPOS64_T target = base + offset; // unsigned wrap-around carries negative moves
    if (target > source.size)
        return -1;
    source.position = target;
    return 0;
}

ZPOS64_T ZipSourceTell(ZipSource& source) {
    if (source.kind == ZipSourceKind::Memory)
        return source.position;
    if (source.kind != ZipSourceKind::File)
        return static_cast<ZPOS64_T>(-1);
    LARGE_INTEGER zero{};
    LARGE_INTEGER position{};
    if (!::SetFilePointerEx(source.file.get(), zero, &position, FILE_CURRENT))
        return static_cast<ZPOS64_T>(-1);
    return static_cast<ZPOS64_T>(position.QuadPart) - source.fileStart;
}

bool ZipSourceHasError(const ZipSource& source) {
    return source.kind == ZipSourceKind::File && source.readError;
}

namespace {

ZipSource& SourceOf(voidpf stream) {
    return *static_cast<ZipSource*>(stream);
}

voidpf ZCALLBACK OpenStream(voidpf, const void* path, int) {
    // The "path" is the ZipSource* itself, so each later callback reaches the same record through
    // SourceOf.
    return const_cast<void*>(path);
}

uLong ZCALLBACK ReadStream(voidpf, voidpf stream, void* buffer, uLong size) {
    return ZipSourceRead(SourceOf(stream), buffer, size);
}

uLong ZCALLBACK WriteStream(voidpf, voidpf, const void*, uLong) {
    // Writing is refused: zero bytes are reported for any request.
    return 0;
}

ZPOS64_T ZCALLBACK TellStream(voidpf, voidpf stream) {
    return ZipSourceTell(SourceOf(stream));
}

long ZCALLBACK SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    return ZipSourceSeek(SourceOf(stream), offset, origin);
}

// The reader owns the source and closes it itself.
int ZCALLBACK CloseStream(voidpf, voidpf) {
    return 0;
}

int ZCALLBACK ErrorStream(voidpf, voidpf stream) {
    return ZipSourceHasError(SourceOf(stream)) ? 1 : 0;
}

} // namespace

zlib_filefunc64_def ZipSourceFunctions() {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenStream;
    functions.zread_file = ReadStream;
    functions.zwrite_file = WriteStream;
    functions.ztell64_file = TellStream;
    functions.zseek64_file = SeekStream;
    functions.zclose_file = CloseStream;
    functions.zerror_file = ErrorStream;
    functions.opaque = nullptr;
    return functions;
}
