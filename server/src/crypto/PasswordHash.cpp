/*
 * Turns a password into a text that carries its own parameters, and checks a password against such
 * a text. hash and verify both go through derive, which also adds to the shared round counter.
 * verify takes the iteration count, salt and hash length from the stored text, so entries made
 * under another work factor still verify.
 */
#include "crypto/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

#include "crypto/Hex.h"

namespace server {

bool PasswordHash::derive(std::string_view password, const unsigned char* salt, std::size_t saltLen, int iterations,
                          unsigned char* out, std::size_t outLen) const {
    // Counted before the work and whatever its result; relaxed order is enough, as the counter
    // guards no other data.
    roundsRun_.fetch_add(static_cast<std::uint64_t>(iterations), std::memory_order_relaxed);
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, static_cast<int>(saltLen),
                             iterations, EVP_sha256(), static_cast<int>(outLen), out) == 1;
}

std::string PasswordHash::hash(std::string_view password) const {
    std::vector<unsigned char> salt(16);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) throw std::runtime_error("no random bytes");
    unsigned char out[32];
    if (!derive(password, salt.data(), salt.size(), iterations_, out, sizeof out)) throw std::runtime_error("pbkdf2 failed");
    return "pbkdf2$" + std::to_string(iterations_) + "$" + toHex(salt.data(), salt.size()) + "$" + toHex(out, sizeof out);
}

bool PasswordHash::verify(std::string_view password, std::string_view stored) const {
    if (stored.substr(0, 7) != "pbkdf2$") return false;
    std::string_view rest = stored.substr(7);
    auto p1 = rest.find('$');
    if (p1 == std::string_view::npos) return false;
    auto p2 = rest.find('$', p1 + 1);
    if (p2 == std::string_view::npos) return false;
    int iterations = 0;
    for (char c : rest.substr(0, p1)) {
        // The bound is tested before each digit is added, so the value reaches 100000009 at most,
        // which fits an int.
        if (c < '0' || c > '9' || iterations > 10000000) return false;
        iterations = iterations * 10 + (c - '0');
    }
    const auto salt = fromHex(rest.substr(p1 + 1, p2 - p1 - 1));
    const auto expectHex = fromHex(rest.substr(p2 + 1));
    // An empty count field leaves iterations at 0 and is refused here. Without the empty-hash
    // test, the comparison below would cover zero bytes and succeed.
    if (iterations < 1 || !salt || !expectHex || expectHex->empty() || expectHex->size() > 64) return false;
    const std::vector<unsigned char>& expect = *expectHex;
    std::vector<unsigned char> got(expect.size());
    if (!derive(password, salt->data(), salt->size(), iterations, got.data(), got.size())) return false;
    return CRYPTO_memcmp(got.data(), expect.data(), got.size()) == 0;
}

}  // namespace server
