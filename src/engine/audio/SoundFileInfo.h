#pragma once
// Reads the playing time of a WAV or OGG Vorbis file from its headers, without decoding.

#include <optional>
#include <string_view>

namespace engine {

// Seconds of one pass, or nullopt when the bytes are neither a readable WAV nor an OGG
// Vorbis stream.
std::optional<double> soundFileLength(std::string_view bytes);

}  // namespace engine
