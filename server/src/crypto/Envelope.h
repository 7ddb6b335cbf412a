#pragma once
// The web envelope: AES-256-CBC with PKCS#7 padding under a fixed key and vector,
// carried as standard Base64. The key and vector come from the shared key resource.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

class Envelope {
public:
    // key: 32 bytes, iv: 16 bytes; throws std::invalid_argument otherwise.
    Envelope(std::string key, std::string iv);

    // Reads the key resource: a header line, then "KEY,<32-byte key>,<16-byte vector>".
    // Returns nullopt when the file is missing or malformed.
    static std::optional<Envelope> fromKeyFile(const std::string& path);

    std::string seal(std::string_view plain) const;
    // nullopt for text that is not Base64, does not decipher or has bad padding.
    std::optional<std::string> open(std::string_view base64) const;

    static std::string base64Encode(std::string_view bytes);
    static std::optional<std::string> base64Decode(std::string_view text);

private:
    std::string key_;
    std::string iv_;
    // Names the key for the per-thread cipher contexts (copies share it with the key).
    std::uint64_t id_;
};

}  // namespace server
