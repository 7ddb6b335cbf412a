/*
 * Makes random tokens, hashes text and compares strings, keeping no state between calls; make
 * throws when the random source fails rather than return its zero-filled buffer as a token.
 */
#include "crypto/SecretToken.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

#include "crypto/Hex.h"

namespace server {

std::string SecretToken::make(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) throw std::runtime_error("no random bytes");
    return toHex(raw.data(), raw.size());
}

std::string SecretToken::digest(std::string_view text) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr);
    return toHex(md, len);
}

bool SecretToken::same(std::string_view a, std::string_view b) {
    // The sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace server
