/*
 * Encrypts short secrets into printable text and back, with the key in a separate file. Both seal
 * and open fetch the key through key(), which reads the file on every call, so no key stays in the
 * object. Only seal may create a key; open fails when there is none. The label is authenticated
 * but not stored in the text, so open must be given the same label that seal was. Every failure
 * comes back as nullopt.
 */
#include "engine/platform/SecretSeal.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>
#include <vector>

#include "core/Log.h"
#include "engine/platform/UserFolders.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// The sealed bytes are laid out as nonce, cipher text, tag. GCM cipher text is as long as the
// plain text, so the overhead is 12 + 16 = 28 bytes.
constexpr std::size_t kKeyBytes = 32, kNonceBytes = 12, kTagBytes = 16;

std::string toHex(const unsigned char* data, std::size_t size) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: the byte 0xa7 gives digits[10] and digits[7], "a7".
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

// Strict inverse of toHex: an odd length, an upper-case digit or white space fails the whole text.
// Empty input gives an empty vector, not nullopt, so callers check the length themselves.
std::optional<std::vector<unsigned char>> fromHex(std::string_view text) {
    if (text.size() % 2) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return out;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

}  // namespace

std::optional<std::string> SecretSeal::key(bool create) {
    std::error_code ec;
    if (fs::exists(keyFile_, ec)) {
        // An existing key file open to group or others is narrowed to owner read and write before
        // it is read.
        if ((fs::status(keyFile_, ec).permissions() & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none)
            fs::permissions(keyFile_, fs::perms::owner_read | fs::perms::owner_write, ec);
        std::ifstream in(keyFile_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        auto raw = fromHex(text.str());
        // Needs exactly 64 hex digits; even a trailing newline makes the text invalid, which is
        // why the key is written without one.
        if (raw && raw->size() == kKeyBytes) return std::string(raw->begin(), raw->end());
        Log::warn("credentials: the key file is unreadable; secrets sealed under it are lost");
        // For open, a damaged key file is left as it is. For seal, control falls through and a new
        // key replaces it.
        if (!create) return std::nullopt;
    }
    if (!create) return std::nullopt;
    unsigned char raw[kKeyBytes];
    if (RAND_bytes(raw, sizeof raw) != 1) return std::nullopt;
    // The key is handed out only once it is on disk; otherwise a value could be sealed under a key
    // that is gone at the next call.
    if (!writeFileAtomically(keyFile_, toHex(raw, sizeof raw), 0600)) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(raw), sizeof raw);
}

std::optional<std::string> SecretSeal::seal(std::string_view secret, std::string_view label) {
    auto k = key(true);
    if (!k) return std::nullopt;
    // A fresh nonce for each seal: GCM loses its protection when a nonce repeats under the same
    // key. Sealing the same secret twice therefore gives different texts.
    unsigned char nonce[kNonceBytes];
    if (RAND_bytes(nonce, sizeof nonce) != 1) return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::vector<unsigned char> out(kNonceBytes + secret.size() + kTagBytes);
    std::copy(nonce, nonce + kNonceBytes, out.begin());
    int len = 0;
    // The chain stops at the first failing step. The update with a null output feeds the label as
    // authenticated data and must precede the secret. The tag exists only after the final step, so
    // it is fetched last.
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                                        reinterpret_cast<const unsigned char*>(k->data()), nonce) == 1 &&
              EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(label.data()),
                                static_cast<int>(label.size())) == 1 &&
              EVP_EncryptUpdate(ctx.get(), out.data() + kNonceBytes, &len,
                                reinterpret_cast<const unsigned char*>(secret.data()), static_cast<int>(secret.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), out.data() + kNonceBytes + len, &len) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, out.data() + kNonceBytes + secret.size()) == 1;
    if (!ok) return std::nullopt;
    // A 5-byte secret makes 12 + 5 + 16 = 33 bytes, so 66 hex digits and 69 characters with the
    // prefix.
    return "v1:" + toHex(out.data(), out.size());
}

std::optional<std::string> SecretSeal::open(std::string_view sealed, std::string_view label) {
    if (!isSealed(sealed)) return std::nullopt;
    auto raw = fromHex(sealed.substr(3));
    // Anything shorter cannot hold a nonce and a tag, and the subtraction below would wrap around.
    if (!raw || raw->size() < kNonceBytes + kTagBytes) return std::nullopt;
    auto k = key(false);
    if (!k) return std::nullopt;
    const std::size_t textBytes = raw->size() - kNonceBytes - kTagBytes;
    std::string plain(textBytes, '\0');
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    // Mirrors seal: label first, then cipher text. The expected tag must be set before the final
    // step, which compares it and fails on a wrong key, label or altered byte.
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                                        reinterpret_cast<const unsigned char*>(k->data()), raw->data()) == 1 &&
              EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(label.data()),
                                static_cast<int>(label.size())) == 1 &&
              EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                                raw->data() + kNonceBytes, static_cast<int>(textBytes)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes,
                                  raw->data() + kNonceBytes + textBytes) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &len) == 1;
    // The decrypted bytes are already in plain at this point, but they are unverified until the
    // final step succeeds, so they are not returned on failure.
    if (!ok) return std::nullopt;
    return plain;
}

}  // namespace engine
