// The one translation unit that carries stb_image's implementation, and the library's own PNG chunk loop on top of
// it: the PNG path of stb_image extended with the animated-PNG chunks acTL, fcTL and fdAT. Every PNG the library
// decodes, still images included, goes through this loop; inflate, filter reconstruction, interlacing, channel
// conversion and the 16-to-8-bit reduction stay stb_image's, which is why this code lives in its unit.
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

#include "uilib/controls/ApngDecoder.h"
#include "uilib/core/ImageDecoder.h"
#include "uilib/core/UIRender.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace SkinUI {

namespace {

struct StbFree {
    void operator()(stbi_uc* bytes) const { STBI_FREE(bytes); }
};
using OwnedBytes = std::unique_ptr<stbi_uc, StbFree>;

// No collecting buffer grows past this, so every length fits the int that stb_image's inflate takes.
constexpr uint32_t kMaxBufferBytes = 0x7FFFFFFF;
// The bytes one fcTL chunk takes in a file: length, type, 26 bytes of fields, CRC.
constexpr uint32_t kFrameControlChunkBytes = 12 + 26;

// The size of an image's filtered scan lines (a filter byte before each row, per Adam7 pass when interlaced): all
// that the data of a valid image inflates to.
uint64_t FilteredImageBytes(uint64_t width, uint64_t height, uint64_t channels, uint64_t depth, bool interlaced) {
    const auto passBytes = [&](uint64_t passWidth, uint64_t passHeight) {
        return passWidth == 0 || passHeight == 0 ? 0 : passHeight * (((passWidth * channels * depth + 7) >> 3) + 1);
    };
    if (!interlaced)
        return passBytes(width, height);
    static const uint64_t xOrigin[7] = {0, 4, 0, 2, 0, 1, 0};
    static const uint64_t yOrigin[7] = {0, 0, 4, 0, 2, 0, 1};
    static const uint64_t xStep[7] = {8, 8, 4, 4, 2, 2, 1};
    static const uint64_t yStep[7] = {8, 8, 8, 4, 4, 2, 2};
    uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const uint64_t passWidth = width > xOrigin[pass] ? (width - xOrigin[pass] + xStep[pass] - 1) / xStep[pass] : 0;
        const uint64_t passHeight =
            height > yOrigin[pass] ? (height - yOrigin[pass] + yStep[pass] - 1) / yStep[pass] : 0;
        total += passBytes(passWidth, passHeight);
    }
    return total;
}

// A buffer that collects chunk payloads; it grows by its own capacity.
struct ChunkBuffer {
    OwnedBytes data;
    uint32_t length = 0;
    uint32_t capacity = 0;
};

// The working record of one frame.
struct ApngFrameState {
    ChunkBuffer compressed;
    // The inflated size, once inflated.
    uint32_t inflatedSize = 0;
    ApngFrameRecord record = {};
    OwnedBytes decompressed;
    OwnedBytes pixels;
};

// The state of one decode: lives on the stack of the call that decodes and frees everything it owns with it.
class ApngDecoder {
public:
    ApngDecoder(const stbi_uc* data, int size) { stbi__start_mem(&m_stream, data, size); }
    ApngDecoder(const ApngDecoder&) = delete;
    ApngDecoder& operator=(const ApngDecoder&) = delete;

    // Parses the whole file and converts the default image and every frame with pixels to wanted channels
    // (0: as produced). bits receives 8 for depths up to 8, else 16.
    bool Load(int& width, int& height, int& fileChannels, int wanted, int& bits);
    // Brings every image to 8 bits per channel (and flips it when stb_image is asked to flip on load).
    bool FinishAs8Bit(int bits);
    // The result block; directoryOffset is written only for an animated file.
    stbi_uc* BuildResultBlock(uint32_t& directoryOffset);
    // The default image alone, 8 bits per channel: the still path behind image loading.
    static stbi_uc* LoadStill(const stbi_uc* data, int size, int& width, int& height, int& fileChannels, int wanted);

private:
    bool ParseChunks(int wanted);
    bool ReadHeader(uint32_t length);
    bool ReadPalette(uint32_t length);
    bool ReadTransparency(uint32_t length);
    bool ReadImageData(uint32_t length);
    bool ReadAnimationControl();
    bool ReadFrameControl();
    bool ReadFrameData(uint32_t length);
    bool CheckFramesAtEnd() const;
    bool DecodeImages(int wanted);
    bool AppendChunkData(ChunkBuffer& buffer, uint32_t count);
    // The inflated data of one image, in a buffer of imageBytes (the image's filtered size); null when the
    // stream is broken or would inflate to more.
    OwnedBytes Inflate(const ChunkBuffer& compressed, uint64_t imageBytes, uint32_t* size) const;
    uint32_t RemainingBytes() const { return static_cast<uint32_t>(m_stream.img_buffer_end - m_stream.img_buffer); }
    // After decoding: frame 0 has no pixels of its own, so the default image is frame 0.
    bool Frame0IsDefaultImage() const { return m_frameCount > 0 && !m_frames[0].pixels; }

    // Runs one stb_image step on an image of its own size: the stream carries that size while the step runs.
    template <typename Step> bool RunOnImage(OwnedBytes& pixels, uint32_t width, uint32_t height, Step step);
    // Runs fn(pixels, width, height) on the default image, then on every frame with pixels, until one fails.
    template <typename Fn> bool ForEachImage(Fn fn);

    stbi__context m_stream = {};
    ChunkBuffer m_defaultData;
    OwnedBytes m_defaultDecompressed;
    OwnedBytes m_defaultPixels;
    std::unique_ptr<ApngFrameState[]> m_frames;
    uint32_t m_frameCount = 0;
    uint32_t m_playCount = 0;
    int m_bitDepth = 0;
    // Bytes per sample of the decoded images: 2 for a 16-bit file until FinishAs8Bit reduces them.
    uint32_t m_sampleBytes = 1;

    // Parse state.
    bool m_seenHeader = false;
    bool m_cgbi = false;
    int m_colorType = 0;
    int m_interlace = 0;
    stbi_uc m_palette[1024] = {};
    uint32_t m_paletteLength = 0;
    int m_paletteChannels = 0;
    bool m_hasColorKey = false;
    stbi_uc m_colorKey[3] = {};
    stbi__uint16 m_colorKey16[3] = {};
    // The one sequence counter of fcTL and fdAT: the number the next of them must carry.
    uint32_t m_nextSequence = 0;
    uint32_t m_framesRead = 0;
    bool m_frame0BeforeImageData = false;
};

template <typename Step> bool ApngDecoder::RunOnImage(OwnedBytes& pixels, uint32_t width, uint32_t height, Step step) {
    stbi__png png = {};
    png.s = &m_stream;
    png.depth = m_bitDepth;
    png.out = pixels.release();
    const stbi__uint32 canvasWidth = m_stream.img_x;
    const stbi__uint32 canvasHeight = m_stream.img_y;
    m_stream.img_x = width;
    m_stream.img_y = height;
    const bool ok = step(png) != 0;
    m_stream.img_x = canvasWidth;
    m_stream.img_y = canvasHeight;
    pixels.reset(png.out);
    return ok;
}

template <typename Fn> bool ApngDecoder::ForEachImage(Fn fn) {
    if (!fn(m_defaultPixels, m_stream.img_x, m_stream.img_y))
        return false;
    for (uint32_t i = 0; i < m_frameCount; ++i) {
        ApngFrameState& frame = m_frames[i];
        if (frame.pixels && !fn(frame.pixels, frame.record.width, frame.record.height))
            return false;
    }
    return true;
}

bool ApngDecoder::AppendChunkData(ChunkBuffer& buffer, uint32_t count) {
    if (count > kMaxBufferBytes - buffer.length)
        return false;
    // A length beyond the end of the bytes is refused before the buffer grows for it, so a forged length cannot
    // make a small file allocate up to 2 GB.
    if (count > RemainingBytes())
        return stbi__err("outofdata", "Corrupt PNG") != 0;
    if (count == 0)
        return true;
    const uint32_t needed = buffer.length + count;
    if (needed > buffer.capacity) {
        uint64_t capacity = buffer.capacity != 0 ? buffer.capacity : (count > 4096 ? count : 4096);
        while (capacity < needed)
            capacity *= 2;
        if (capacity > kMaxBufferBytes)
            capacity = kMaxBufferBytes;
        auto* grown = static_cast<stbi_uc*>(STBI_REALLOC(buffer.data.get(), static_cast<size_t>(capacity)));
        if (grown == nullptr)
            return stbi__err("outofmem", "Out of memory") != 0;
        (void)buffer.data.release();
        buffer.data.reset(grown);
        buffer.capacity = static_cast<uint32_t>(capacity);
    }
    if (!stbi__getn(&m_stream, buffer.data.get() + buffer.length, static_cast<int>(count)))
        return stbi__err("outofdata", "Corrupt PNG") != 0;
    buffer.length = needed;
    return true;
}

// ---- the chunk loop -------------------------------------------------------------------------------------------------

bool ApngDecoder::ReadHeader(uint32_t length) {
    if (m_seenHeader)
        return stbi__err("multiple IHDR", "Corrupt PNG") != 0;
    m_seenHeader = true;
    if (length != 13)
        return stbi__err("bad IHDR len", "Corrupt PNG") != 0;
    stbi__context* s = &m_stream;
    s->img_x = stbi__get32be(s);
    s->img_y = stbi__get32be(s);
    if (s->img_y > STBI_MAX_DIMENSIONS || s->img_x > STBI_MAX_DIMENSIONS)
        return stbi__err("too large", "Very large image (corrupt?)") != 0;
    m_bitDepth = stbi__get8(s);
    if (m_bitDepth != 1 && m_bitDepth != 2 && m_bitDepth != 4 && m_bitDepth != 8 && m_bitDepth != 16)
        return stbi__err("1/2/4/8/16-bit only", "PNG not supported: 1/2/4/8/16-bit only") != 0;
    m_colorType = stbi__get8(s);
    if (m_colorType > 6 || (m_colorType == 3 && m_bitDepth == 16))
        return stbi__err("bad ctype", "Corrupt PNG") != 0;
    if (m_colorType == 3)
        m_paletteChannels = 3;
    else if (m_colorType & 1)
        return stbi__err("bad ctype", "Corrupt PNG") != 0;
    if (stbi__get8(s) != 0)
        return stbi__err("bad comp method", "Corrupt PNG") != 0;
    if (stbi__get8(s) != 0)
        return stbi__err("bad filter method", "Corrupt PNG") != 0;
    m_interlace = stbi__get8(s);
    if (m_interlace > 1)
        return stbi__err("bad interlace method", "Corrupt PNG") != 0;
    if (s->img_x == 0 || s->img_y == 0)
        return stbi__err("0-pixel image", "Corrupt PNG") != 0;
    // A paletted file is inflated and filtered as one channel and expanded afterwards.
    s->img_n = m_paletteChannels != 0 ? 1 : (m_colorType & 2 ? 3 : 1) + (m_colorType & 4 ? 1 : 0);
    const uint32_t sizeChannels = m_paletteChannels != 0 ? 4 : static_cast<uint32_t>(s->img_n);
    if ((1u << 30) / s->img_x / sizeChannels < s->img_y)
        return stbi__err("too large", "Image too large to decode") != 0;
    return true;
}

bool ApngDecoder::ReadPalette(uint32_t length) {
    if (length > 256 * 3 || length % 3 != 0)
        return stbi__err("invalid PLTE", "Corrupt PNG") != 0;
    m_paletteLength = length / 3;
    for (uint32_t i = 0; i < m_paletteLength; ++i) {
        m_palette[i * 4 + 0] = stbi__get8(&m_stream);
        m_palette[i * 4 + 1] = stbi__get8(&m_stream);
        m_palette[i * 4 + 2] = stbi__get8(&m_stream);
        m_palette[i * 4 + 3] = 255;
    }
    return true;
}

bool ApngDecoder::ReadTransparency(uint32_t length) {
    if (m_defaultData.length != 0)
        return stbi__err("tRNS after IDAT", "Corrupt PNG") != 0;
    if (m_paletteChannels != 0) {
        if (m_paletteLength == 0)
            return stbi__err("tRNS before PLTE", "Corrupt PNG") != 0;
        if (length > m_paletteLength)
            return stbi__err("bad tRNS len", "Corrupt PNG") != 0;
        m_paletteChannels = 4;
        for (uint32_t i = 0; i < length; ++i)
            m_palette[i * 4 + 3] = stbi__get8(&m_stream);
        return true;
    }
    const int channels = m_stream.img_n;
    if (!(channels & 1))
        return stbi__err("tRNS with alpha", "Corrupt PNG") != 0;
    if (length != static_cast<uint32_t>(channels) * 2)
        return stbi__err("bad tRNS len", "Corrupt PNG") != 0;
    m_hasColorKey = true;
    for (int k = 0; k < channels; ++k) {
        const int sample = stbi__get16be(&m_stream);
        if (m_bitDepth == 16)
            m_colorKey16[k] = static_cast<stbi__uint16>(sample);
        else
            m_colorKey[k] = static_cast<stbi_uc>((sample & 255) * stbi__depth_scale_table[m_bitDepth]);
    }
    return true;
}

bool ApngDecoder::ReadImageData(uint32_t length) {
    if (m_paletteChannels != 0 && m_paletteLength == 0)
        return stbi__err("no PLTE", "Corrupt PNG") != 0;
    // Allowed before any fcTL and right after the fcTL numbered 0, never after frame data or a later fcTL.
    if (m_nextSequence > 1)
        return stbi__err("invalid sequence number for IDAT", "Corrupt PNG") != 0;
    return AppendChunkData(m_defaultData, length);
}

bool ApngDecoder::ReadAnimationControl() {
    if (m_defaultData.length != 0)
        return stbi__err("acTL after IDAT", "Corrupt PNG") != 0;
    // A second acTL would replace the frame table that earlier fcTL chunks already filled.
    if (m_frames)
        return stbi__err("multiple acTL", "Corrupt PNG") != 0;
    if (RemainingBytes() < 8)
        return stbi__err("outofdata", "Corrupt PNG") != 0;
    const uint32_t frameCount = stbi__get32be(&m_stream);
    const uint32_t playCount = stbi__get32be(&m_stream);
    if (frameCount == 0)
        return stbi__err("acTL with 0 frames", "Corrupt PNG") != 0;
    // The file cannot carry more fcTL chunks than fit in its remaining bytes; refusing here keeps a forged count
    // from allocating a huge frame table for a file that must fail anyway.
    if (frameCount > RemainingBytes() / kFrameControlChunkBytes + 1)
        return stbi__err("missing fcTL chunks", "Corrupt PNG") != 0;
    if (static_cast<uint64_t>(frameCount) * sizeof(ApngFrameState) > UINT32_MAX)
        return stbi__err("outofmem", "Out of memory") != 0;
    m_frames.reset(new (std::nothrow) ApngFrameState[frameCount]);
    if (!m_frames)
        return stbi__err("outofmem", "Out of memory") != 0;
    m_frameCount = frameCount;
    m_playCount = playCount;
    return true;
}

bool ApngDecoder::ReadFrameControl() {
    if (!m_frames)
        return stbi__err("fcTL before acTL", "Corrupt PNG") != 0;
    if (m_framesRead >= m_frameCount)
        return stbi__err("too many frames", "Corrupt PNG") != 0;
    if (RemainingBytes() < 26)
        return stbi__err("outofdata", "Corrupt PNG") != 0;
    stbi__context* s = &m_stream;
    if (stbi__get32be(s) != m_nextSequence)
        return stbi__err("invalid sequence number", "Corrupt PNG") != 0;
    ++m_nextSequence;
    ApngFrameRecord& frame = m_frames[m_framesRead].record;
    frame.width = stbi__get32be(s);
    frame.height = stbi__get32be(s);
    frame.x = stbi__get32be(s);
    frame.y = stbi__get32be(s);
    frame.delayNumerator = static_cast<uint16_t>(stbi__get16be(s));
    frame.delayDenominator = static_cast<uint16_t>(stbi__get16be(s));
    frame.disposeOp = stbi__get8(s);
    frame.blendOp = stbi__get8(s);
    if (frame.width == 0)
        return stbi__err("zero width in fcTL", "Corrupt PNG") != 0;
    if (frame.height == 0)
        return stbi__err("zero height in fcTL", "Corrupt PNG") != 0;
    if (static_cast<uint64_t>(frame.x) + frame.width > s->img_x ||
        static_cast<uint64_t>(frame.y) + frame.height > s->img_y)
        return stbi__err("fcTL out of image bounds", "Corrupt PNG") != 0;
    if (m_defaultData.length == 0) {
        if (frame.x != 0)
            return stbi__err("invalid x_offset in fcTL for default image", "Corrupt PNG") != 0;
        if (frame.y != 0)
            return stbi__err("invalid y_offset in fcTL for default image", "Corrupt PNG") != 0;
        if (frame.width != s->img_x)
            return stbi__err("invalid width in fcTL for default image", "Corrupt PNG") != 0;
        if (frame.height != s->img_y)
            return stbi__err("invalid height in fcTL for default image", "Corrupt PNG") != 0;
        if (m_framesRead == 0)
            m_frame0BeforeImageData = true;
    }
    if (m_framesRead == 0 && frame.disposeOp == kApngDisposePrevious)
        frame.disposeOp = kApngDisposeBackground;
    ++m_framesRead;
    return true;
}

bool ApngDecoder::ReadFrameData(uint32_t length) {
    if (m_framesRead == 0)
        return stbi__err("missing fcTL", "Corrupt PNG") != 0;
    if (length < 4)
        return false;
    if (stbi__get32be(&m_stream) != m_nextSequence)
        return stbi__err("invalid sequence number", "Corrupt PNG") != 0;
    ++m_nextSequence;
    // Frame 0 announced before the IDAT chunks is the default image; frame data for it would make a second image.
    if (m_framesRead == 1 && m_frame0BeforeImageData)
        return stbi__err("fdAT for default image", "Corrupt PNG") != 0;
    return AppendChunkData(m_frames[m_framesRead - 1].compressed, length - 4);
}

// Every frame in the directory must have pixels a reader can find: its own, or, for frame 0 only, the default
// image when its rectangle is the whole canvas.
bool ApngDecoder::CheckFramesAtEnd() const {
    for (uint32_t i = 1; i < m_frameCount; ++i) {
        if (m_frames[i].compressed.length == 0)
            return stbi__err("missing fdAT", "Corrupt PNG") != 0;
    }
    if (m_frameCount > 0 && m_frames[0].compressed.length == 0) {
        const ApngFrameRecord& frame = m_frames[0].record;
        if (frame.x != 0 || frame.y != 0 || frame.width != m_stream.img_x || frame.height != m_stream.img_y)
            return stbi__err("missing fdAT", "Corrupt PNG") != 0;
    }
    return true;
}

bool ApngDecoder::ParseChunks(int wanted) {
    if (!stbi__check_png_header(&m_stream))
        return false;
    for (;;) {
        const stbi__pngchunk chunk = stbi__get_chunk_header(&m_stream);
        if (chunk.type == STBI__PNG_TYPE('C', 'g', 'B', 'I')) {
            m_cgbi = true;
            stbi__skip(&m_stream, static_cast<int>(chunk.length));
        } else if (chunk.type == STBI__PNG_TYPE('I', 'H', 'D', 'R')) {
            if (!ReadHeader(chunk.length))
                return false;
        } else if (!m_seenHeader) {
            return stbi__err("first not IHDR", "Corrupt PNG") != 0;
        } else if (chunk.type == STBI__PNG_TYPE('P', 'L', 'T', 'E')) {
            if (!ReadPalette(chunk.length))
                return false;
        } else if (chunk.type == STBI__PNG_TYPE('t', 'R', 'N', 'S')) {
            if (!ReadTransparency(chunk.length))
                return false;
        } else if (chunk.type == STBI__PNG_TYPE('a', 'c', 'T', 'L')) {
            if (!ReadAnimationControl())
                return false;
        } else if (chunk.type == STBI__PNG_TYPE('f', 'c', 'T', 'L')) {
            if (!ReadFrameControl())
                return false;
        } else if (chunk.type == STBI__PNG_TYPE('f', 'd', 'A', 'T')) {
            if (!ReadFrameData(chunk.length))
                return false;
        } else if (chunk.type == STBI__PNG_TYPE('I', 'D', 'A', 'T')) {
            if (!ReadImageData(chunk.length))
                return false;
        } else if (chunk.type == STBI__PNG_TYPE('I', 'E', 'N', 'D')) {
            if (m_defaultData.length == 0)
                return stbi__err("no IDAT", "Corrupt PNG") != 0;
            if (m_framesRead != m_frameCount)
                return stbi__err("missing fcTL chunks", "Corrupt PNG") != 0;
            return CheckFramesAtEnd() && DecodeImages(wanted);
        } else if ((chunk.type & (1u << 29)) == 0) {
            // Not thread-safe, as in stb_image: the text only names the chunk for whoever reads the reason.
            static char unknownChunk[] = "XXXX PNG chunk not known";
            unknownChunk[0] = static_cast<char>(chunk.type >> 24);
            unknownChunk[1] = static_cast<char>(chunk.type >> 16);
            unknownChunk[2] = static_cast<char>(chunk.type >> 8);
            unknownChunk[3] = static_cast<char>(chunk.type);
            return stbi__err(unknownChunk, "PNG not supported: unknown PNG chunk type") != 0;
        } else {
            stbi__skip(&m_stream, static_cast<int>(chunk.length));
        }
        // The CRC is read past and never compared.
        (void)stbi__get32be(&m_stream);
    }
}

// ---- decoding at IEND -----------------------------------------------------------------------------------------------

OwnedBytes ApngDecoder::Inflate(const ChunkBuffer& compressed, uint64_t imageBytes, uint32_t* size) const {
    // The buffer has the image's own size and never grows: a stream that would inflate to more (a few kilobytes
    // can ask for gigabytes) is refused by the inflater when it reaches the end of the buffer.
    if (imageBytes == 0 || imageBytes > kMaxBufferBytes) {
        stbi__err("too large", "Corrupt PNG");
        return OwnedBytes();
    }
    OwnedBytes inflated(static_cast<stbi_uc*>(STBI_MALLOC(static_cast<size_t>(imageBytes))));
    if (!inflated) {
        stbi__err("outofmem", "Out of memory");
        return OwnedBytes();
    }
    char* out = reinterpret_cast<char*>(inflated.get());
    const char* in = reinterpret_cast<const char*>(compressed.data.get());
    const int length = static_cast<int>(compressed.length);
    // An iPhone (CgBI) file's streams have no zlib header.
    const int produced = m_cgbi ? stbi_zlib_decode_noheader_buffer(out, static_cast<int>(imageBytes), in, length)
                                : stbi_zlib_decode_buffer(out, static_cast<int>(imageBytes), in, length);
    if (produced < 0)
        return OwnedBytes();
    *size = static_cast<uint32_t>(produced);
    return inflated;
}

bool ApngDecoder::DecodeImages(int wanted) {
    stbi__context* s = &m_stream;
    const bool interlaced = m_interlace != 0;
    const uint64_t channels = static_cast<uint64_t>(s->img_n);
    uint32_t defaultSize = 0;
    m_defaultDecompressed =
        Inflate(m_defaultData, FilteredImageBytes(s->img_x, s->img_y, channels, m_bitDepth, interlaced), &defaultSize);
    if (!m_defaultDecompressed)
        return false;
    m_defaultData = ChunkBuffer();
    for (uint32_t i = 0; i < m_frameCount; ++i) {
        ApngFrameState& frame = m_frames[i];
        if (frame.compressed.length == 0)
            continue;
        frame.decompressed =
            Inflate(frame.compressed,
                    FilteredImageBytes(frame.record.width, frame.record.height, channels, m_bitDepth, interlaced),
                    &frame.inflatedSize);
        if (!frame.decompressed)
            return false;
        frame.compressed = ChunkBuffer();
    }

    // One channel count for every image.
    if ((wanted == s->img_n + 1 && wanted != 3 && m_paletteChannels == 0) || m_hasColorKey)
        s->img_out_n = s->img_n + 1;
    else
        s->img_out_n = s->img_n;

    const auto reconstruct = [this](OwnedBytes& pixels, stbi_uc* raw, uint32_t rawSize, uint32_t width,
                                    uint32_t height) {
        return RunOnImage(pixels, width, height, [&](stbi__png& png) {
            return stbi__create_png_image(&png, raw, rawSize, m_stream.img_out_n, m_bitDepth, m_colorType, m_interlace);
        });
    };
    if (!reconstruct(m_defaultPixels, m_defaultDecompressed.get(), defaultSize, s->img_x, s->img_y))
        return false;
    for (uint32_t i = 0; i < m_frameCount; ++i) {
        ApngFrameState& frame = m_frames[i];
        if (frame.decompressed && !reconstruct(frame.pixels, frame.decompressed.get(), frame.inflatedSize,
                                               frame.record.width, frame.record.height))
            return false;
    }

    if (m_hasColorKey) {
        const bool keyed = ForEachImage([this](OwnedBytes& pixels, uint32_t width, uint32_t height) {
            return RunOnImage(pixels, width, height, [this](stbi__png& png) {
                return m_bitDepth == 16 ? stbi__compute_transparency16(&png, m_colorKey16, m_stream.img_out_n)
                                        : stbi__compute_transparency(&png, m_colorKey, m_stream.img_out_n);
            });
        });
        if (!keyed)
            return false;
    }
    if (m_cgbi && stbi__de_iphone_flag && s->img_out_n > 2) {
        (void)ForEachImage([this](OwnedBytes& pixels, uint32_t width, uint32_t height) {
            return RunOnImage(pixels, width, height, [](stbi__png& png) {
                stbi__de_iphone(&png);
                return 1;
            });
        });
    }
    if (m_paletteChannels != 0) {
        s->img_n = m_paletteChannels;
        s->img_out_n = wanted >= 3 ? wanted : m_paletteChannels;
        const bool expanded = ForEachImage([this](OwnedBytes& pixels, uint32_t width, uint32_t height) {
            return RunOnImage(pixels, width, height, [this](stbi__png& png) {
                return stbi__expand_png_palette(&png, m_palette, static_cast<int>(m_paletteLength), m_stream.img_out_n);
            });
        });
        if (!expanded)
            return false;
    } else if (m_hasColorKey) {
        ++s->img_n;
    }
    m_defaultDecompressed.reset();
    for (uint32_t i = 0; i < m_frameCount; ++i)
        m_frames[i].decompressed.reset();
    return true;
}

// ---- conversion and the result block --------------------------------------------------------------------------------

bool ApngDecoder::Load(int& width, int& height, int& fileChannels, int wanted, int& bits) {
    if (wanted < 0 || wanted > 4)
        return stbi__err("bad req_comp", "Internal error") != 0;
    if (!ParseChunks(wanted))
        return false;
    bits = m_bitDepth <= 8 ? 8 : 16;
    m_sampleBytes = static_cast<uint32_t>(bits / 8);
    if (wanted != 0 && wanted != m_stream.img_out_n) {
        const int produced = m_stream.img_out_n;
        const bool converted = ForEachImage([&](OwnedBytes& pixels, uint32_t w, uint32_t h) {
            // The conversion frees its input, whether or not it succeeds.
            void* result =
                bits == 8 ? static_cast<void*>(stbi__convert_format(pixels.release(), produced, wanted, w, h))
                          : static_cast<void*>(stbi__convert_format16(reinterpret_cast<stbi__uint16*>(pixels.release()),
                                                                      produced, wanted, w, h));
            pixels.reset(static_cast<stbi_uc*>(result));
            return result != nullptr;
        });
        if (!converted)
            return false;
        m_stream.img_out_n = wanted;
    }
    width = static_cast<int>(m_stream.img_x);
    height = static_cast<int>(m_stream.img_y);
    fileChannels = m_stream.img_n;
    return true;
}

bool ApngDecoder::FinishAs8Bit(int bits) {
    const int channels = m_stream.img_out_n;
    m_sampleBytes = 1;
    return ForEachImage([&](OwnedBytes& pixels, uint32_t width, uint32_t height) {
        if (bits == 16) {
            stbi_uc* reduced = stbi__convert_16_to_8(reinterpret_cast<stbi__uint16*>(pixels.get()),
                                                     static_cast<int>(width), static_cast<int>(height), channels);
            if (reduced == nullptr)
                return false;
            // The reduction freed the 16-bit pixels.
            (void)pixels.release();
            pixels.reset(reduced);
        }
        if (stbi__vertically_flip_on_load)
            stbi__vertical_flip(pixels.get(), static_cast<int>(width), static_cast<int>(height), channels);
        return true;
    });
}

stbi_uc* ApngDecoder::BuildResultBlock(uint32_t& directoryOffset) {
    const uint64_t pixelBytes = static_cast<uint64_t>(m_stream.img_out_n) * m_sampleBytes;
    uint64_t total = static_cast<uint64_t>(m_stream.img_x) * m_stream.img_y * pixelBytes;
    for (uint32_t i = 0; i < m_frameCount; ++i) {
        if (m_frames[i].pixels)
            total += static_cast<uint64_t>(m_frames[i].record.width) * m_frames[i].record.height * pixelBytes;
    }
    const uint64_t directory = (total + 3) & ~static_cast<uint64_t>(3);
    if (m_frameCount > 0)
        total = directory + sizeof(ApngDirectoryHeader) + static_cast<uint64_t>(m_frameCount) * sizeof(ApngFrameRecord);
    // The directory offset is a 32-bit field; this also keeps the block within a 32-bit address space.
    if (total > UINT32_MAX)
        return stbi__errpuc("outofmem", "Out of memory");
    auto* block = static_cast<stbi_uc*>(STBI_MALLOC(static_cast<size_t>(total)));
    if (block == nullptr)
        return stbi__errpuc("outofmem", "Out of memory");

    size_t at = static_cast<size_t>(m_stream.img_x) * m_stream.img_y * static_cast<size_t>(pixelBytes);
    std::memcpy(block, m_defaultPixels.get(), at);
    for (uint32_t i = 0; i < m_frameCount; ++i) {
        const ApngFrameState& frame = m_frames[i];
        if (!frame.pixels)
            continue;
        const size_t size =
            static_cast<size_t>(frame.record.width) * frame.record.height * static_cast<size_t>(pixelBytes);
        std::memcpy(block + at, frame.pixels.get(), size);
        at += size;
    }
    if (m_frameCount == 0)
        return block;

    std::memset(block + at, 0, static_cast<size_t>(directory) - at);
    directoryOffset = static_cast<uint32_t>(directory);
    ApngDirectoryHeader header = {};
    header.magic = kApngDirectoryMagic;
    header.frameCount = m_frameCount;
    header.defaultImageIsFrame = Frame0IsDefaultImage() ? 1 : 0;
    header.playCount = m_playCount;
    std::memcpy(block + directory, &header, sizeof(header));
    stbi_uc* records = block + directory + sizeof(header);
    for (uint32_t i = 0; i < m_frameCount; ++i)
        std::memcpy(records + i * sizeof(ApngFrameRecord), &m_frames[i].record, sizeof(ApngFrameRecord));
    return block;
}

stbi_uc* ApngDecoder::LoadStill(const stbi_uc* data, int size, int& width, int& height, int& fileChannels, int wanted) {
    ApngDecoder decoder(data, size);
    int bits = 0;
    if (!decoder.Load(width, height, fileChannels, wanted, bits) || !decoder.FinishAs8Bit(bits))
        return nullptr;
    return decoder.m_defaultPixels.release();
}

bool IsPng(const BYTE* data, size_t size) {
    static const BYTE kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    return size >= sizeof(kSignature) && std::memcmp(data, kSignature, sizeof(kSignature)) == 0;
}

} // namespace

// ---- front-ends -----------------------------------------------------------------------------------------------------

BYTE* DecodeImageRgba(const BYTE* data, size_t size, int& width, int& height) {
    if (data == nullptr || size == 0 || size > static_cast<size_t>(INT_MAX))
        return nullptr;
    int channels = 0;
    if (IsPng(data, size))
        return ApngDecoder::LoadStill(data, static_cast<int>(size), width, height, channels, 4);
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

BYTE* CRenderer::LoadApngFrames(const BYTE* data, size_t size, const ApngFrameRecord*& records, int& width, int& height,
                                uint32_t& frameCount, uint32_t& playCount, bool& defaultIsNotFrame) {
    if (data == nullptr || size == 0 || size > static_cast<size_t>(INT_MAX))
        return nullptr;
    uint32_t directoryOffset = 0;
    int canvasWidth = 0;
    int canvasHeight = 0;
    stbi_uc* block = nullptr;
    {
        ApngDecoder decoder(data, static_cast<int>(size));
        int fileChannels = 0;
        int bits = 0;
        if (!decoder.Load(canvasWidth, canvasHeight, fileChannels, 4, bits) || !decoder.FinishAs8Bit(bits))
            return nullptr;
        block = decoder.BuildResultBlock(directoryOffset);
    }
    if (block == nullptr)
        return nullptr;
    width = canvasWidth;
    height = canvasHeight;
    if (directoryOffset == 0)
        return block;
    ApngDirectoryHeader header;
    std::memcpy(&header, block + directoryOffset, sizeof(header));
    if (header.magic != kApngDirectoryMagic) {
        std::fputs("invalid apng directory\n", stderr);
        STBI_FREE(block);
        return nullptr;
    }
    frameCount = header.frameCount;
    playCount = header.playCount;
    defaultIsNotFrame = header.defaultImageIsFrame == 0;
    records = reinterpret_cast<const ApngFrameRecord*>(block + directoryOffset + sizeof(header));
    return block;
}

} // namespace SkinUI
