// Little-endian byte helpers and the BZip2 stream helpers of Global.
#include <bzlib.h>

#include <cstring>
#include <stdexcept>

#include "core/BZip2Error.h"
#include "core/Global.h"

namespace {

// Subtracts instead of testing offset + width, since that sum could wrap for a huge offset and
// pass. With size 10, offset 8 and width 4, only 2 bytes remain, so it throws.
void checkRange(std::size_t size, std::size_t offset, std::size_t width, const char* what) {
    if (offset > size || size - offset < width) throw std::out_of_range(std::string(what) + ": offset past buffer");
}

// U must be unsigned so that the shifts work on plain bits. The lowest byte goes first whatever
// the host order: 0x01020304 is stored as 04 03 02 01. The range is checked before the first
// store, so a throw leaves the buffer unchanged.
template <class U>
void writeLE(std::span<std::uint8_t> buf, std::size_t offset, U v, const char* what) {
    checkRange(buf.size(), offset, sizeof(U), what);
    for (std::size_t i = 0; i < sizeof(U); ++i) buf[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

template <class U>
U readLE(std::span<const std::uint8_t> buf, std::size_t offset, const char* what) {
    checkRange(buf.size(), offset, sizeof(U), what);
    U v = 0;
    // The inner cast widens the byte before the shift; as a promoted int, shifting it by 32 or
    // more would be undefined for 64-bit values.
    for (std::size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(static_cast<U>(buf[offset + i]) << (8 * i));
    return v;
}

}  // namespace

void Global::IntToByte(std::span<std::uint8_t> buffer, std::size_t offset, std::int32_t value) {
    writeLE<std::uint32_t>(buffer, offset, static_cast<std::uint32_t>(value), "IntToByte");
}
void Global::Int64ToByte(std::span<std::uint8_t> buffer, std::size_t offset, std::int64_t value) {
    writeLE<std::uint64_t>(buffer, offset, static_cast<std::uint64_t>(value), "Int64ToByte");
}
void Global::ShortToByte(std::span<std::uint8_t> buffer, std::size_t offset, std::int32_t value) {
    // Only the low 16 bits are kept, with no range error: 70000 is stored as 4464, while -1
    // becomes FFFF and reads back as -1 through ByteToShort.
    writeLE<std::uint16_t>(buffer, offset, static_cast<std::uint16_t>(value & 0xFFFF), "ShortToByte");
}
void Global::FloatToByte(std::span<std::uint8_t> buffer, std::size_t offset, float value) {
    std::uint32_t bits;
    // Copies the bit pattern, where a cast would convert the number: 1.0f becomes 0x3F800000 and
    // is written as 00 00 80 3F.
    std::memcpy(&bits, &value, sizeof bits);
    writeLE<std::uint32_t>(buffer, offset, bits, "FloatToByte");
}

std::int32_t Global::ByteToInt(std::span<const std::uint8_t> buffer, std::size_t offset) {
    return static_cast<std::int32_t>(readLE<std::uint32_t>(buffer, offset, "ByteToInt"));
}
std::int64_t Global::ByteToInt64(std::span<const std::uint8_t> buffer, std::size_t offset) {
    return static_cast<std::int64_t>(readLE<std::uint64_t>(buffer, offset, "ByteToInt64"));
}
std::int16_t Global::ByteToShort(std::span<const std::uint8_t> buffer, std::size_t offset) {
    return static_cast<std::int16_t>(readLE<std::uint16_t>(buffer, offset, "ByteToShort"));
}
float Global::ByteToFloat(std::span<const std::uint8_t> buffer, std::size_t offset) {
    const std::uint32_t bits = readLE<std::uint32_t>(buffer, offset, "ByteToFloat");
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::vector<std::uint8_t> Global::Compress(std::span<const std::uint8_t> data) {
    // This limit also keeps the buffer size computed below within an unsigned int. For 1000 input
    // bytes that size is 1000 + 10 + 601 = 1611.
    if (data.size() > 0x7FFFFFFFu) throw BZip2Error("Compress: input too large", 0);
    // Worst case of bzip2: input + 1% + 600 bytes.
    unsigned int outLen = static_cast<unsigned int>(data.size() + data.size() / 100 + 601);
    std::vector<std::uint8_t> out(outLen);
    char empty = 0;  // libbz2 refuses a null source even for zero bytes
    char* source = data.empty() ? &empty : const_cast<char*>(reinterpret_cast<const char*>(data.data()));
    // outLen goes in as the capacity and comes back as the bytes written, which the resize below
    // relies on.
    const int rc = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &outLen, source,
                                            static_cast<unsigned int>(data.size()), 3, 0, 0);
    if (rc != BZ_OK) throw BZip2Error("Compress failed", rc);
    out.resize(outLen);
    return out;
}

// The whole input is handed over at once, so the loop repeats only to make room for more output.
// The buffer starts at 4096 bytes and doubles up to maxOutput; with the default cap the doubling
// lands exactly on 1048576.
std::vector<std::uint8_t> Global::Decompress(std::span<const std::uint8_t> data, std::size_t maxOutput) {
    bz_stream strm{};
    int rc = BZ2_bzDecompressInit(&strm, 0, 0);
    if (rc != BZ_OK) throw BZip2Error("Decompress init failed", rc);

    std::vector<std::uint8_t> out;
    std::size_t produced = 0;
    char empty = 0;
    strm.next_in = data.empty() ? &empty : const_cast<char*>(reinterpret_cast<const char*>(data.data()));
    strm.avail_in = static_cast<unsigned int>(std::min<std::size_t>(data.size(), 0xFFFFFFFFu));
    for (;;) {
        if (produced == out.size()) {
            if (out.size() >= maxOutput) {
                // bz_stream has no destructor, so the decoder state is released by hand before
                // throwing.
                BZ2_bzDecompressEnd(&strm);
                throw BZip2Error("Decompress: output above size cap", 0);
            }
            out.resize(std::min(maxOutput, std::max<std::size_t>(4096, out.size() * 2)));
        }
        // Set again on each pass because the resize may have moved the buffer.
        strm.next_out = reinterpret_cast<char*>(out.data() + produced);
        strm.avail_out = static_cast<unsigned int>(out.size() - produced);
        rc = BZ2_bzDecompress(&strm);
        produced = out.size() - strm.avail_out;
        if (rc == BZ_STREAM_END) break;  // bytes after the stream end are ignored
        if (rc != BZ_OK) {
            BZ2_bzDecompressEnd(&strm);
            throw BZip2Error("Decompress: corrupt stream", rc);
        }
        // Spare output room with no input left means the decoder is waiting for bytes that do not
        // exist. Without this test the loop would spin, as the buffer never fills. When avail_out
        // is 0 the decoder may still hold output, so another pass is due. Empty input also ends
        // here.
        if (strm.avail_in == 0 && strm.avail_out != 0) {
            BZ2_bzDecompressEnd(&strm);
            throw BZip2Error("Decompress: truncated stream", BZ_UNEXPECTED_EOF);
        }
    }
    BZ2_bzDecompressEnd(&strm);
    out.resize(produced);
    return out;
}
