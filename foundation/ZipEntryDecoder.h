#pragma once
// Reads one zip entry's data: raw bytes from minizip, traditional PKWARE decryption, raw inflation, and the CRC
// check at the end. The decryption is done here because the minizip build carries no decryption of its own.

#include "foundation/ZipResult.h"

#include <unzip.h>
#include <zlib.h>

#include <cstdint>
#include <memory>

class PkwareCipher;

class ZipEntryDecoder {
public:
    ZipEntryDecoder();
    ~ZipEntryDecoder();
    ZipEntryDecoder(const ZipEntryDecoder&) = delete;
    ZipEntryDecoder& operator=(const ZipEntryDecoder&) = delete;

    // Opens the archive's current entry (password may be null): kZipOk, kZipLocalHeaderError,
    // kZipWrongPassword (wrong or missing password), or kZipDataError (a method other than stored or deflated).
    [[nodiscard]] ZipResult Open(unzFile archive, const char* password);
    // Decodes up to size bytes into buffer, *produced of them: kZipOk, or kZipDataError for damaged data, a
    // short entry or a CRC that does not match the whole entry.
    [[nodiscard]] ZipResult Read(void* buffer, unsigned size, unsigned* produced);
    // True once every byte of the entry has been produced and checked.
    bool AtEnd() const { return isOpen_ && produced_ == uncompressedSize_; }
    bool IsOpen() const { return isOpen_; }
    void Close();

private:
    ZipResult ReadRaw(unsigned char* buffer, unsigned size);
    ZipResult ReadStored(unsigned char* out, unsigned size, unsigned* produced);
    ZipResult ReadDeflated(unsigned char* out, unsigned size, unsigned* produced);

    unzFile archive_ = nullptr;
    bool isOpen_ = false;
    bool deflated_ = false;
    bool inflating_ = false;
    std::unique_ptr<PkwareCipher> cipher_;
    z_stream stream_{};
    std::unique_ptr<unsigned char[]> input_;
    std::uint64_t compressedLeft_ = 0;
    std::uint64_t uncompressedSize_ = 0;
    std::uint64_t produced_ = 0;
    std::uint32_t expectedCrc_ = 0;
    std::uint32_t crc_ = 0;
};
