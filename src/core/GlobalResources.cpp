// Packaged tables of Global: the belt list and the cipher key resource.
#include <fstream>
#include <sstream>

#include "core/Global.h"
#include "core/Log.h"
#include "core/TableReader.h"

namespace {

// Accepts a relative path with forward slashes whose parts are all non-empty and neither "." nor
// "..". "Table/BeltList" passes as two parts; "a//b" and "a/" fail on an empty part.
bool safeResourcePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view part = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

// A hook that is set answers alone: its nullopt is returned as it is, with no second try on disk.
std::optional<std::string> readResourceText(std::string_view path) {
    if (Global::hooks.readResource) return Global::hooks.readResource(path);
    if (!safeResourcePath(path)) {
        Log::warn("resource path refused: ", path);
        return std::nullopt;
    }
    // Binary mode leaves line endings untouched, so the table loaders have to cope with CR
    // themselves.
    std::ifstream in(Global::resourceRoot + "/" + std::string(path) + ".txt", std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

bool Global::loadBeltTable() {
    const auto text = readResourceText("Table/BeltList");
    if (!text) {
        Log::warn("resource Table/BeltList missing");
        return false;
    }
    const auto lines = TableReader::splitLines(*text);
    for (std::size_t n = 1; n < lines.size(); ++n) {
        // A line of only white space (a lone CR) counts as empty.
        if (lines[n].find_first_not_of(" \t\r\v\f") == std::string_view::npos) continue;
        const auto v = TableReader::parseInt32(lines[n]);
        if (!v) {
            Log::warn("Table/BeltList: bad number at line ", n, "; ", beltList.size(), " values kept");
            return false;
        }
        beltList.push_back(*v);
    }
    return true;
}

// Uses only the second line, taking the key from its second column and the vector from its third.
// Both count checks come before the first assignment, so a failed load leaves the previous key and
// vector in place. A missing third column gives an empty vector. A wrong length is logged but
// still returns true, so true does not vouch for the sizes.
bool Global::loadKeyTable() {
    const auto text = readResourceText("key");
    if (!text) {
        Log::warn("resource key missing");
        return false;
    }
    const auto lines = TableReader::splitLines(*text);
    if (lines.size() < 2) return false;
    const auto cols = TableReader::splitColumns(lines[1]);
    if (cols.size() < 2) return false;
    cipherKey = std::string(TableReader::cutAtCR(cols[1]));
    cipherIV = cols.size() >= 3 ? std::string(TableReader::cutAtCR(cols[2])) : std::string();
    // The envelope cipher needs a 32-byte key and a 16-byte vector; say so early
    // rather than at the first failed request.
    if (cipherKey.size() != 32 || cipherIV.size() != 16)
        Log::warn("resource key: key is ", cipherKey.size(), " bytes and vector ", cipherIV.size(),
                  " bytes (expected 32 and 16)");
    return true;
}
