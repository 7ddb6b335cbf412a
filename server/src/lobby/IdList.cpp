/*
 * Parses a comma-separated id list strictly: one bad part rejects the whole text.
 */
#include "lobby/IdList.h"

#include <algorithm>
#include <limits>

namespace server {

std::optional<std::vector<std::int64_t>> parseIdList(const std::string& text, std::size_t maxIds) {
    std::vector<std::int64_t> ids;
    std::size_t parts = 0;
    std::size_t i = 0;
    // The <= allows one more pass after a trailing comma, so "5," and an empty text both reach the
    // no-digits check and are refused.
    while (i <= text.size()) {
        std::int64_t v = 0;
        std::size_t digits = 0;
        for (; i < text.size() && text[i] != ','; ++i, ++digits) {
            const char c = text[i];
            if (c < '0' || c > '9') return std::nullopt;
            const int d = c - '0';
            // Tests before multiplying, because signed overflow is undefined behaviour.
            if (v > (std::numeric_limits<std::int64_t>::max() - d) / 10) return std::nullopt;
            v = v * 10 + d;
        }
        // Repeats count towards the limit: "7,7,7" is three parts although it yields one id.
        if (digits == 0 || v <= 0 || ++parts > maxIds) return std::nullopt;
        if (std::find(ids.begin(), ids.end(), v) == ids.end()) ids.push_back(v);
        ++i;  // past the comma (or the end)
    }
    return ids;
}

}  // namespace server
