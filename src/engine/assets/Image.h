#pragma once
// A decoded picture in memory: 8-bit RGBA rows, top row first, no padding.
// Renderer-free, so loads and tests work headless; the renderer makes textures from it.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

    bool empty() const { return width <= 0 || height <= 0; }

    // PNG or JPEG (anything SDL_image reads) from bytes; nullopt when the bytes are no picture.
    static std::optional<Image> decode(std::string_view bytes);
    // JPEG bytes at `quality` (0-100); empty when encoding fails.
    std::vector<std::uint8_t> encodeJpeg(int quality) const;
};

} // namespace engine
