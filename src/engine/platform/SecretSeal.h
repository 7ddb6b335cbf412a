#pragma once
// Seals the values of the owner-only credential file: AES-256-GCM under a random key made
// once per installation and kept in a file of its own (mode 0600, beside the credentials).
// A copy of the credentials file alone (a backup, a synced folder, a pasted log of it)
// then shows no password; whoever can read both files as the owner still can.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class SecretSeal {
public:
    explicit SecretSeal(std::filesystem::path keyFile) : keyFile_(std::move(keyFile)) {}

    // "v1:<hex of nonce, cipher text and tag>", or nullopt when no key can be made.
    std::optional<std::string> seal(std::string_view secret, std::string_view label);
    // The secret, or nullopt when the text is not sealed under this installation's key
    // for `label` (another key, tampered, or not sealed at all).
    std::optional<std::string> open(std::string_view sealed, std::string_view label);
    static bool isSealed(std::string_view text) { return text.rfind("v1:", 0) == 0; }
    const std::filesystem::path& keyFile() const { return keyFile_; }

private:
    // The 32-byte key; made and stored when `create` and none exists.
    std::optional<std::string> key(bool create);
    std::filesystem::path keyFile_;
};

}  // namespace engine
