/*
 * Decodes the current entry of a minizip archive, which it opens in raw mode. ReadRaw pulls the
 * stored bytes, counts down compressedLeft_, and decrypts them once a PkwareCipher exists;
 * ReadStored or ReadDeflated then turn them into output. Open must succeed before Read: it checks
 * the 12-byte encryption header against the password and sets up raw inflation. Read keeps a
 * running CRC and a produced count, and compares the CRC with the entry's when the last byte
 * arrives. Close ends inflation and the minizip entry; it runs on every failing Open and in the
 * destructor.
 */
#include "foundation/ZipEntryDecoder.h"

#include "foundation/ZipCipher.h"

#include <algorithm>
#include <limits>

namespace {

// Compressed input is read in chunks of this size: an entry with 40000 compressed bytes arrives as
// 16384, 16384 and 7232.
constexpr unsigned kInputSize = 16384;
constexpr int kEncryptionHeaderSize = 12;
// Bits of the entry's general-purpose flag.
constexpr unsigned long kEncryptedFlag = 0x1;
constexpr unsigned long kDataDescriptorFlag = 0x8;
constexpr unsigned long kStored = 0;
constexpr unsigned long kDeflated = 8;

} // namespace

ZipEntryDecoder::ZipEntryDecoder() = default;

ZipEntryDecoder::~ZipEntryDecoder() {
    Close();
}

void ZipEntryDecoder::Close() {
    // Inflation ends before the minizip entry closes. Each step runs only if it was started, so a
    // second Close does nothing more.
    if (inflating_) {
        inflateEnd(&stream_);
        inflating_ = false;
    }
    if (isOpen_) {
        unzCloseCurrentFile(archive_);
        isOpen_ = false;
    }
    cipher_.reset();
    archive_ = nullptr;
}

ZipResult ZipEntryDecoder::Open(unzFile archive, const char* password) {
    Close();
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return kZipReadError;
    // Only stored and deflated data can be decoded; any other method is refused before minizip
    // opens the entry.
    if (info.compression_method != kStored && info.compression_method != kDeflated)
        return kZipDataError;
    // Raw: minizip hands over the bytes as stored; decryption and inflation happen here.
    if (unzOpenCurrentFile2(archive, nullptr, nullptr, 1) != UNZ_OK)
        return kZipLocalHeaderError;
    archive_ = archive;
    isOpen_ = true;
    deflated_ = info.compression_method == kDeflated;
    compressedLeft_ = info.compressed_size;
    uncompressedSize_ = info.uncompressed_size;
    produced_ = 0;
    expectedCrc_ = static_cast<std::uint32_t>(info.crc);
    // zlib's initial CRC value, which Read then extends.
    crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));

    if ((info.flag & kEncryptedFlag) != 0) {
        if (password == nullptr) {
            Close();
            return kZipWrongPassword;
        }
        unsigned char header[kEncryptionHeaderSize];
        // The header is read before cipher_ exists, so ReadRaw returns it still encrypted. The
        // loop below decrypts it, which primes the keys for the data, and its 12 bytes count
        // against compressedLeft_.
        if (ReadRaw(header, kEncryptionHeaderSize) != kZipOk) {
            Close();
            return kZipDataError;
        }
        cipher_ = std::make_unique<PkwareCipher>(password);
        std::uint8_t check = 0;
        for (unsigned char& byte : header)
            check = cipher_->Decrypt(byte);
        // The last header byte repeats the CRC's high byte, or the time's when the sizes follow the data.
        const unsigned long expected = (info.flag & kDataDescriptorFlag) ? (info.dosDate >> 8) : (info.crc >> 24);
        if (check != static_cast<std::uint8_t>(expected & 0xFF)) {
            Close();
            return kZipWrongPassword;
        }
    }
    if (deflated_) {
        stream_ = z_stream{};
        // Negative window bits select raw deflate, with no zlib header or trailer, as zip stores
        // it.
        if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) {
            Close();
            return kZipDataError;
        }
        inflating_ = true;
        // Only deflated entries need the input buffer, and it is allocated on each Open.
        input_.reset(new unsigned char[kInputSize]);
    }
    return kZipOk;
}

ZipResult ZipEntryDecoder::ReadRaw(unsigned char* buffer, unsigned size) {
    // Refuses to read past the entry's compressed size.
    if (size > compressedLeft_)
        return kZipDataError;
    unsigned done = 0;
    while (done < size) {
        // minizip may return fewer bytes than asked, so this loops; a result of zero or an error
        // ends in kZipDataError.
        const int read = unzReadCurrentFile(archive_, buffer + done, size - done);
        if (read <= 0)
            return kZipDataError;
        done += static_cast<unsigned>(read);
    }
    compressedLeft_ -= size;
    if (cipher_) {
        for (unsigned i = 0; i < size; ++i)
            buffer[i] = cipher_->Decrypt(buffer[i]);
    }
    return kZipOk;
}

ZipResult ZipEntryDecoder::ReadStored(unsigned char* out, unsigned size, unsigned* produced) {
    // Capped at what remains of the entry: with 100 bytes left, a 4096-byte buffer reads 100.
    const unsigned count = static_cast<unsigned>(std::min<std::uint64_t>(size, uncompressedSize_ - produced_));
    if (count > 0 && ReadRaw(out, count) != kZipOk)
        return kZipDataError;
    *produced = count;
    return kZipOk;
}

ZipResult ZipEntryDecoder::ReadDeflated(unsigned char* out, unsigned size, unsigned* produced) {
    // Output is capped the same way, so inflation never writes past the entry's declared size.
    const std::uint64_t wanted = std::min<std::uint64_t>(size, uncompressedSize_ - produced_);
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(wanted);
    while (stream_.avail_out > 0) {
        // Input is refilled only once inflate has used all it had.
        if (stream_.avail_in == 0 && compressedLeft_ > 0) {
            const unsigned chunk = static_cast<unsigned>(std::min<std::uint64_t>(kInputSize, compressedLeft_));
            if (ReadRaw(input_.get(), chunk) != kZipOk)
                return kZipDataError;
            stream_.next_in = input_.get();
            stream_.avail_in = chunk;
        }
        const uInt before = stream_.avail_out;
        // Z_STREAM_END ends the loop with whatever has been produced, and Read then finds any
        // shortfall.
        const int status = inflate(&stream_, Z_NO_FLUSH);
        if (status == Z_STREAM_END)
            break;
        // Without progress and without input left the data ends before the entry does.
        if (status != Z_OK && !(status == Z_BUF_ERROR && (stream_.avail_in > 0 || compressedLeft_ > 0)))
            return kZipDataError;
        if (stream_.avail_out == before && stream_.avail_in == 0 && compressedLeft_ == 0)
            return kZipDataError;
    }
    *produced = static_cast<unsigned>(wanted - stream_.avail_out);
    return kZipOk;
}

ZipResult ZipEntryDecoder::Read(void* buffer, unsigned size, unsigned* produced) {
    *produced = 0;
    if (!isOpen_)
        return kZipDataError;
    auto* out = static_cast<unsigned char*>(buffer);
    const ZipResult result = deflated_ ? ReadDeflated(out, size, produced) : ReadStored(out, size, produced);
    if (result != kZipOk)
        return result;
    // No output while bytes of the entry remain means the data ended early.
    if (*produced == 0 && size > 0 && produced_ < uncompressedSize_)
        return kZipDataError;
    crc_ = static_cast<std::uint32_t>(crc32(crc_, out, *produced));
    produced_ += *produced;
    // The CRC is compared only once the last byte has been produced.
    if (produced_ == uncompressedSize_ && crc_ != expectedCrc_)
        return kZipDataError;
    return kZipOk;
}
