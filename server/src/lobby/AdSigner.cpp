/*
 * Computes and checks keyed signatures over text, using a secret fixed at construction. A
 * configured secret wins; otherwise one is read from the data folder, or generated and stored
 * there so that signatures stay valid across restarts.
 */
#include "lobby/AdSigner.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "config/ServerConfig.h"

namespace server {

namespace {

constexpr std::size_t kSecretBytes = 32;

std::string toHex(const unsigned char* data, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

// Bytes of a hex text; empty when it is not hex of an even length.
std::vector<unsigned char> fromHex(const std::string& text) {
    std::vector<unsigned char> out;
    if (text.size() % 2 != 0) return out;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        // The cast matters: tolower() is undefined for negative char values.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return {};
        // For example "a3" gives 10 * 16 + 3 = 163.
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return out;
}

std::vector<unsigned char> secretFromFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path path = fs::path(folder) / "ad-secret.key";
    {
        std::ifstream in(path);
        std::string hex;
        if (in >> hex) {
            auto bytes = fromHex(hex);
            // A missing, malformed or shorter key falls through, and a new one takes its place.
            if (bytes.size() >= 16) return bytes;
        }
    }
    std::vector<unsigned char> bytes(kSecretBytes);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) throw std::runtime_error("no random bytes for the ad secret");
    fs::create_directories(folder);
    // Written under a temporary name in the same folder, so a crash midway never leaves half a key
    // under the real name.
    const fs::path tmp = path.string() + ".part";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << toHex(bytes.data(), bytes.size()) << "\n";
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    ::chmod(tmp.c_str(), 0600);
    // Renamed after the mode is set, so the key appears under its final name already restricted to
    // the owner.
    fs::rename(tmp, path);
    return bytes;
}

}  // namespace

AdSigner::AdSigner(const ServerConfig& config) {
    if (!config.adSecret.empty()) {
        secret_ = fromHex(config.adSecret);
        // 32 digits make 16 bytes. Text that is not valid hex decodes to nothing and is refused
        // here too.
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
    // SHA-256 yields 32 bytes, so the signature is 64 characters long.
    return toHex(md, len);
}

bool AdSigner::verify(const std::string& text, const std::string& signature) const {
    const std::string expected = sign(text);
    // The lengths are compared first because CRYPTO_memcmp reads the full count from both buffers.
    // Upper-case hex does not match, as sign() writes lower case.
    return signature.size() == expected.size() && CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) == 0;
}

}  // namespace server
