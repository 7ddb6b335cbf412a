/*
 * Turns hexadecimal colour text into bytes, giving up with the fallback at the first character
 * that is not a digit.
 */
#include "engine/render/Color.h"

namespace engine {

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

Color Color::parse(std::string_view text, Color fallback) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return fallback;
    // Alpha starts opaque and is overwritten only by eight-digit text: "#FF8000" gives 255, 128,
    // 0, 255.
    std::uint8_t out[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return fallback;
        out[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return {out[0], out[1], out[2], out[3]};
}

}  // namespace engine
