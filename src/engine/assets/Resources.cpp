/*
 * Finds content files under a fixed root by a short path and reads them whole. path checks the
 * name with isSafeRelative, tries the known extensions in order and falls back to the name as
 * written; loadText opens what path found.
 */
#include "engine/assets/Resources.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace engine {

// Order decides: when both a .json and a .txt exist for one name, the .json is taken.
const char* const Resources::kExtensions[6] = {".json", ".txt", ".png", ".jpg", ".wav", ".ogg"};

Resources::Resources()
#ifdef BRINEWICK_CONTENT_DIR
    : root_(std::filesystem::path(BRINEWICK_CONTENT_DIR) / "resources")
#else
    : root_("content/resources")
#endif
{
}

Resources::Resources(std::filesystem::path root) : root_(std::move(root)) {}

bool Resources::isSafeRelative(std::string_view rel) {
    if (rel.empty() || rel.front() == '/') return false;
    if (rel.find('\\') != std::string_view::npos || rel.find('\0') != std::string_view::npos) return false;
    if (rel.size() >= 2 && rel[1] == ':') return false;  // "C:..." style
    std::size_t start = 0;
    // The <= lets a trailing slash be seen: for "a/" the second round starts at 2 and finds an
    // empty segment, which is refused.
    while (start <= rel.size()) {
        std::size_t end = rel.find('/', start);
        if (end == std::string_view::npos) end = rel.size();
        std::string_view seg = rel.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        start = end + 1;
    }
    return true;
}

std::optional<std::filesystem::path> Resources::path(std::string_view resourcePath) const {
    if (!isSafeRelative(resourcePath)) return std::nullopt;
    std::error_code ec;
    std::filesystem::path base = root_ / std::filesystem::path(std::string(resourcePath));
    for (const char* ext : kExtensions) {
        std::filesystem::path p = base;
        // Appends rather than replaces, so menu.v2 is tried as menu.v2.json.
        p += ext;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    if (std::filesystem::is_regular_file(base, ec)) return base;
    return std::nullopt;
}

std::optional<std::string> Resources::loadText(std::string_view resourcePath) const {
    auto p = path(resourcePath);
    if (!p) return std::nullopt;
    std::ifstream in(*p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace engine
