#pragma once

#include <filesystem>

namespace engine {

// The per-user folders of the client, following the XDG base-directory rules.
// Each returns "<base>/brinewick"; nothing is created here.
struct UserFolders {
    // $XDG_CONFIG_HOME or ~/.config, plus /brinewick: the plain settings.
    static std::filesystem::path config();
    // $XDG_DATA_HOME or ~/.local/share, plus /brinewick: the credential file.
    static std::filesystem::path data();
};

// Writes `bytes` to `file` through a temporary file in the same folder and a rename,
// so a crash never leaves a half-written file. `mode` is applied to the temporary file
// before any byte is written. Returns false (and leaves the old file) on any failure.
bool writeFileAtomically(const std::filesystem::path& file, const std::string& bytes, unsigned mode = 0644);

}  // namespace engine
