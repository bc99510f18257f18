#include "tests/foundation/ZipFixture.h"

#include "foundation/ZipCipher.h"

#include <zlib.h>

#include <stdexcept>

namespace {

void Put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

std::string RawDeflate(const std::string& data) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw std::runtime_error("deflate");
    return out;
}

} // namespace

std::string ExtendedTimestampBlock(std::uint8_t flags, const std::vector<std::uint32_t>& times) {
    std::string block = "UT";
    Put16(block, static_cast<std::uint32_t>(1 + 4 * times.size()));
    block += static_cast<char>(flags);
    for (std::uint32_t time : times)
        Put32(block, time);
    return block;
}

std::string BuildZip(const std::vector<ZipFixtureEntry>& entries) {
    std::string archive;
    std::string central;
    for (const ZipFixtureEntry& entry : entries) {
        const std::uint32_t crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
        std::string payload = entry.deflate ? RawDeflate(entry.data) : entry.data;
        std::uint16_t flags = 0;
        if (!entry.password.empty()) {
            flags |= 0x1;
            PkwareCipher cipher(entry.password.c_str());
            std::string header = "velkaro-fix"; // 11 bytes of any kind
            header += static_cast<char>(entry.dataDescriptor ? (entry.dosTime >> 8) : (crc >> 24));
            std::string encrypted;
            for (char c : header + payload)
                encrypted += static_cast<char>(cipher.Encrypt(static_cast<std::uint8_t>(c)));
            payload = encrypted;
        }
        if (entry.dataDescriptor)
            flags |= 0x8;
        const std::uint16_t method = entry.deflate ? 8 : 0;
        const std::uint32_t storedCrc = crc ^ entry.crcXor;
        const std::uint32_t offset = static_cast<std::uint32_t>(archive.size());

        Put32(archive, 0x04034b50);
        Put16(archive, 20);
        Put16(archive, flags);
        Put16(archive, method);
        Put16(archive, entry.dosTime);
        Put16(archive, entry.dosDate);
        Put32(archive, entry.dataDescriptor ? 0 : storedCrc);
        Put32(archive, entry.dataDescriptor ? 0 : static_cast<std::uint32_t>(payload.size()));
        Put32(archive, entry.dataDescriptor ? 0 : static_cast<std::uint32_t>(entry.data.size()));
        Put16(archive, static_cast<std::uint32_t>(entry.name.size()));
        Put16(archive, static_cast<std::uint32_t>(entry.localExtra.size()));
        archive += entry.name;
        archive += entry.localExtra;
        archive += payload;
        if (entry.dataDescriptor) {
            Put32(archive, 0x08074b50);
            Put32(archive, storedCrc);
            Put32(archive, static_cast<std::uint32_t>(payload.size()));
            Put32(archive, static_cast<std::uint32_t>(entry.data.size()));
        }

        Put32(central, 0x02014b50);
        Put16(central, entry.versionMadeBy);
        Put16(central, 20);
        Put16(central, flags);
        Put16(central, method);
        Put16(central, entry.dosTime);
        Put16(central, entry.dosDate);
        Put32(central, storedCrc);
        Put32(central, static_cast<std::uint32_t>(payload.size()));
        Put32(central, static_cast<std::uint32_t>(entry.data.size()));
        Put16(central, static_cast<std::uint32_t>(entry.name.size()));
        Put16(central, 0); // extra
        Put16(central, 0); // comment
        Put16(central, 0); // disk
        Put16(central, 0); // internal attributes
        Put32(central, entry.externalAttributes);
        Put32(central, offset);
        central += entry.name;
    }
    const std::uint32_t centralOffset = static_cast<std::uint32_t>(archive.size());
    archive += central;
    Put32(archive, 0x06054b50);
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, static_cast<std::uint32_t>(entries.size()));
    Put16(archive, static_cast<std::uint32_t>(entries.size()));
    Put32(archive, static_cast<std::uint32_t>(central.size()));
    Put32(archive, centralOffset);
    Put16(archive, 0);
    return archive;
}
