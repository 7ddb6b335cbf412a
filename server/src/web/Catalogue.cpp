/*
 * Walks the root folder one subfolder per group, hashes the regular files below each and builds
 * two results together: the JSON manifest and the map from a manifest name to a path on disk. Both
 * are empty until scan() runs. Nothing here locks, so scan() must finish before other threads call
 * the readers.
 */
#include "web/Catalogue.h"

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/Log.h"

namespace server {

namespace fs = std::filesystem;

namespace {

std::string sha256File(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    std::vector<char> buf(65536);
    // A short last read sets the stream's fail bit but still delivers bytes, so gcount decides
    // what is hashed: a 70000-byte file gives 65536 bytes, then 4464.
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        if (in.gcount() > 0) EVP_DigestUpdate(ctx, buf.data(), static_cast<std::size_t>(in.gcount()));
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx, md, &len);
    EVP_MD_CTX_free(ctx);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out.push_back(hex[md[i] >> 4]);
        out.push_back(hex[md[i] & 15]);
    }
    return out;
}

}  // namespace

Catalogue::Catalogue(std::string root) : root_(std::move(root)) {}

void Catalogue::scan() {
    files_.clear();
    nlohmann::json groups = nlohmann::json::array();
    std::error_code ec;
    if (fs::is_directory(root_, ec)) {
        std::vector<fs::path> dirs;
        for (const auto& entry : fs::directory_iterator(root_, ec))
            if (entry.is_directory()) dirs.push_back(entry.path());
        // Directory iteration has no set order; sorting here and below keeps the manifest text the
        // same for the same files.
        std::sort(dirs.begin(), dirs.end());
        for (const fs::path& dir : dirs) {
            nlohmann::json assets = nlohmann::json::array();
            std::vector<fs::path> found;
            for (const auto& entry : fs::recursive_directory_iterator(dir, ec))
                if (entry.is_regular_file() && !entry.is_symlink()) found.push_back(entry.path());
            std::sort(found.begin(), found.end());
            for (const fs::path& file : found) {
                // generic_string writes forward slashes on every platform, so manifest names and
                // the keys of files_ do not depend on the system.
                std::string rel = fs::relative(file, root_, ec).generic_string();
                files_[rel] = file.string();
                assets.push_back({{"name", file.stem().string()},
                                  {"file", rel},
                                  {"size", fs::file_size(file, ec)},
                                  {"sha256", sha256File(file)}});
            }
            groups.push_back({{"name", dir.filename().string()}, {"assets", assets}});
        }
    } else {
        BW_LOG_WARN("asset catalogue folder not found: ", root_);
    }
    // A missing root still gives a valid manifest, with an empty groups list.
    manifest_ = nlohmann::json{{"version", 1}, {"groups", groups}}.dump();
}

std::optional<std::string> Catalogue::pathOf(const std::string& file) const {
    auto it = files_.find(file);
    if (it == files_.end()) return std::nullopt;
    return it->second;
}

}  // namespace server
