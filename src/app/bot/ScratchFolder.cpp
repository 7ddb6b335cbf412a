/*
 * Makes a uniquely named folder under the system's temporary directory and deletes the whole tree
 * again on destruction. An empty path_ means creation failed, and then filling and removal do
 * nothing.
 */
#include "app/bot/ScratchFolder.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "app/ClientOptions.h"

ScratchFolder::ScratchFolder() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "brinewick-bot-XXXXXX").string();
    if (ec) pattern = "/tmp/brinewick-bot-XXXXXX";
    if (char* made = ::mkdtemp(pattern.data())) path_ = made;  // owner-only (0700)
}

ScratchFolder::~ScratchFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void ScratchFolder::fill(ClientOptions& options) const {
    if (path_.empty()) return;
    // Sets paths only, without creating the sub-folders; a folder option that already has a value
    // is kept.
    for (auto [field, name] : {std::pair{&options.configDir, "config"}, {&options.dataDir, "data"}, {&options.cacheDir, "cache"}})
        if (field->empty()) *field = (path_ / name).string();
}
