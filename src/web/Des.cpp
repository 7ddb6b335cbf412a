/*
 * Enciphers request texts and deciphers answers for the web channel. Encrypt() and Decrypt()
 * handle the Base64 side and share crypt(), which does one complete cipher pass in either
 * direction. The key and vector must be loaded into Global before the first call; until then both
 * methods report failure.
 */
#include "web/Des.h"

#include "core/Global.h"
#include "core/Log.h"

#include <openssl/evp.h>

#include <memory>

// References, so values loaded into Global later are seen by the next call without copying.
std::string& Des::Skey = Global::cipherKey;
std::string& Des::SIV = Global::cipherIV;

namespace {

// Lets unique_ptr free the context on each return path of crypt().
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// One whole AES-256-CBC pass; nullopt on any OpenSSL failure (bad padding included).
std::optional<std::string> crypt(std::string_view in, bool encrypt) {
    if (!Des::ready()) {
        Log::error("web cipher: key or vector missing or of the wrong length");
        return std::nullopt;
    }
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    auto key = reinterpret_cast<const unsigned char*>(Des::Skey.data());
    auto iv = reinterpret_cast<const unsigned char*>(Des::SIV.data());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1) return std::nullopt;
    // Padding adds at most one 16-byte block, so 32 spare bytes are enough. Enciphering 20 bytes,
    // Update writes 16 and Final another 16, and the 52-byte buffer is cut to 32.
    std::string out(in.size() + 32, '\0');
    int n1 = 0, n2 = 0;
    auto dst = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), dst, &n1, reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(in.size())) != 1)
        return std::nullopt;
    if (EVP_CipherFinal_ex(ctx.get(), dst + n1, &n2) != 1) return std::nullopt;
    out.resize(static_cast<std::size_t>(n1 + n2));
    return out;
}

} // namespace

// OpenSSL reads the key and vector through bare pointers without a length, so crypt() must test
// this first.
bool Des::ready() { return Skey.size() == 32 && SIV.size() == 16; }

std::string Des::Encrypt(std::string_view input) {
    auto bytes = crypt(input, true);
    // Even an empty input gives one padded block, so an empty result means failure only.
    return bytes ? Global::Base64Encode(*bytes) : std::string();
}

std::optional<std::string> Des::Decrypt(std::string_view input) {
    // Answers may end with a line break; the Base64 text itself never holds white space.
    while (!input.empty() && (input.back() == '\n' || input.back() == '\r' || input.back() == ' ')) input.remove_suffix(1);
    while (!input.empty() && (input.front() == '\n' || input.front() == '\r' || input.front() == ' ')) input.remove_prefix(1);
    auto bytes = Global::Base64Decode(input);
    // Padded ciphertext has at least one block and only whole ones, so other sizes are refused
    // before OpenSSL runs.
    if (!bytes || bytes->empty() || bytes->size() % 16 != 0) return std::nullopt;
    return crypt(*bytes, false);
}
