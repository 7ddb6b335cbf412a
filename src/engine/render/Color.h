#pragma once
#include <cstdint>
#include <string_view>

namespace engine {

// 8-bit RGBA colour; alpha 255 is opaque.
struct Color {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;

    constexpr bool operator==(const Color&) const = default;

    // Component-wise product (tint times tint); alpha multiplies too.
    constexpr Color operator*(Color o) const {
        return {static_cast<std::uint8_t>(r * o.r / 255), static_cast<std::uint8_t>(g * o.g / 255),
                static_cast<std::uint8_t>(b * o.b / 255), static_cast<std::uint8_t>(a * o.a / 255)};
    }
    constexpr Color withAlpha(float alpha) const {
        float v = alpha < 0 ? 0 : (alpha > 1 ? 1 : alpha);
        return {r, g, b, static_cast<std::uint8_t>(a * v + 0.5f)};
    }

    // "#RRGGBB" or "#RRGGBBAA" (the '#' is optional); anything else gives `fallback`.
    static Color parse(std::string_view text, Color fallback);
    static Color parse(std::string_view text) { return parse(text, Color{255, 255, 255, 255}); }
};

}  // namespace engine
