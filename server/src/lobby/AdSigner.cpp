/*
 * Holds one HMAC-SHA256 key and turns texts into hex signatures with it. The constructor takes the
 * key from the settings or, when that setting is empty, from a key file in the data folder, making
 * a new one if no usable key is there. After that the key stays the same, and a check simply signs
 * the text again and compares.
 */
#include "lobby/AdSigner.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "config/ServerConfig.h"
#include "crypto/Hex.h"

namespace server {

namespace {

constexpr std::size_t kSecretBytes = 32;

std::vector<unsigned char> secretFromFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path path = fs::path(folder) / "ad-secret.key";
    {
        std::ifstream in(path);
        std::string hex;
        if (in >> hex) {
            auto bytes = fromHex(hex);
            // A file that is missing, not hex or shorter than 16 bytes falls through, and a new
            // key takes its place.
            if (bytes && bytes->size() >= 16) return *bytes;
        }
    }
    std::vector<unsigned char> bytes(kSecretBytes);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) throw std::runtime_error("no random bytes for the ad secret");
    fs::create_directories(folder);
    const fs::path tmp = path.string() + ".part";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << toHex(bytes.data(), bytes.size()) << "\n";
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    ::chmod(tmp.c_str(), 0600);
    fs::rename(tmp, path);
    return bytes;
}

}  // namespace

AdSigner::AdSigner(const ServerConfig& config) {
    if (!config.adSecret.empty()) {
        secret_ = fromHex(config.adSecret).value_or(std::vector<unsigned char>{});
        // 32 hex digits make 16 bytes. Text that is not hex became an empty vector above and is
        // refused here too.
        if (secret_.size() < 16) throw std::runtime_error("adSecret must be at least 32 hex digits");
    } else {
        secret_ = secretFromFolder(config.resolvedDataDir());
    }
}

std::string AdSigner::sign(const std::string& text) const {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), md, &len);
    return toHex(md, len);
}

bool AdSigner::verify(const std::string& text, const std::string& signature) const {
    const std::string expected = sign(text);
    // The sizes must match first, because CRYPTO_memcmp reads expected.size() bytes from both
    // buffers.
    return signature.size() == expected.size() && CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) == 0;
}

}  // namespace server
