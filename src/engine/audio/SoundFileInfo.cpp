/*
 * Tells WAV from OGG by the leading magic bytes and computes seconds from numbers stored in the
 * container. A WAV lasts its data bytes divided by the byte rate; an OGG lasts the last usable
 * page's sample position divided by the sample rate. A missing piece or a zero rate gives nullopt.
 */
#include "engine/audio/SoundFileInfo.h"

#include <cstdint>
#include <cstring>

namespace engine {
namespace {

// Works from the highest byte down, so the host's byte order does not matter. The caller must have
// checked that four bytes exist at `at`.
std::uint32_t le32(std::string_view b, size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

std::uint64_t le64(std::string_view b, size_t at) {
    return le32(b, at) | (static_cast<std::uint64_t>(le32(b, at + 4)) << 32);
}

std::optional<double> wavLength(std::string_view b) {
    std::uint32_t byteRate = 0;
    // The first chunk follows the 12 bytes of RIFF tag, size and WAVE tag.
    size_t at = 12;
    while (at + 8 <= b.size()) {
        std::string_view id = b.substr(at, 4);
        std::uint64_t size = le32(b, at + 4);
        size_t body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= b.size()) {
            byteRate = le32(b, body + 8);
        } else if (id == "data") {
            if (byteRate == 0)
                return std::nullopt;
            // A truncated file plays what it has.
            std::uint64_t have = b.size() - body;
            return static_cast<double>(size < have ? size : have) / byteRate;
        }
        // A chunk at 12 with size 5 has its body at 20; one padding byte puts the next chunk at
        // 26.
        at = body + size + (size & 1);  // chunks are padded to even sizes
    }
    return std::nullopt;
}

std::optional<double> oggLength(std::string_view b) {
    // Vorbis identification header: 0x01 "vorbis", version(4), channels(1), rate(4).
    size_t id = b.substr(0, 512).find("\x01vorbis");
    if (id == std::string_view::npos || id + 16 > b.size())
        return std::nullopt;
    std::uint32_t rate = le32(b, id + 12);
    if (rate == 0)
        return std::nullopt;
    // The granule position of the last page is the stream's sample count.
    for (size_t at = b.rfind("OggS"); at != std::string_view::npos; at = at ? b.rfind("OggS", at - 1) : std::string_view::npos) {
        if (at + 14 > b.size())
            continue;
        std::uint64_t granule = le64(b, at + 6);
        // All ones marks a page on which no packet ends, so the search moves to the page before. A
        // position of 88200 at rate 44100 gives 2 seconds.
        if (granule != ~std::uint64_t{0})
            return static_cast<double>(granule) / rate;
        if (at == 0)
            break;
    }
    return std::nullopt;
}

}  // namespace

std::optional<double> soundFileLength(std::string_view bytes) {
    if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE")
        return wavLength(bytes);
    if (bytes.size() >= 4 && bytes.substr(0, 4) == "OggS")
        return oggLength(bytes);
    return std::nullopt;
}

}  // namespace engine
