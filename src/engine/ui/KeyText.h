#pragma once
// Pieces of the texture keys the UI builds by hand every frame: no streams, no allocation
// beyond the key's own buffer.

#include <charconv>
#include <cstdint>
#include <string>

#include "engine/render/Color.h"

namespace engine {

inline void appendInt(std::string& out, int v) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// The colour as eight lower-case hex digits, rgba.
inline void appendColor(std::string& out, const Color& c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::uint8_t v : {c.r, c.g, c.b, c.a}) {
        out.push_back(kDigits[v >> 4]);
        out.push_back(kDigits[v & 0xf]);
    }
}

}  // namespace engine
