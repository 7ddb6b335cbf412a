#include "crypto/Envelope.h"

#include <openssl/evp.h>

#include <array>
#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace server {

namespace {

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// The cipher, looked up once (an implicit look-up on every use takes the library's locks).
const EVP_CIPHER* aes256Cbc() {
    static const EVP_CIPHER* cipher = [] {
        const EVP_CIPHER* fetched = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
        return fetched ? fetched : EVP_aes_256_cbc();
    }();
    return cipher;
}

constexpr std::size_t kBlock = 16;

// One context per thread and direction, its key schedule kept for the envelope that last
// used it. Setting the vector again costs more than a short message's whole cipher work,
// so a context is set up once and then runs on, padding off: after each message its
// chaining value is that message's last cipher block (`chain`), and the first block of the
// next message is corrected by `chain` XOR the envelope's vector, which gives exactly the
// result of starting afresh from the vector. The padding is added and checked here.
struct Slot {
    std::uint64_t envelope = 0;
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx;
    std::array<unsigned char, kBlock> chain{};
};

Slot* threadSlot(bool encrypt, std::uint64_t envelope, const std::string& key, const std::string& iv) {
    thread_local std::array<Slot, 2> slots;
    Slot& slot = slots[encrypt ? 1 : 0];
    if (!slot.ctx) slot.ctx.reset(EVP_CIPHER_CTX_new());
    if (!slot.ctx) return nullptr;
    if (slot.envelope != envelope) {
        slot.envelope = 0;
        if (EVP_CipherInit_ex(slot.ctx.get(), aes256Cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                              reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0) != 1 ||
            EVP_CIPHER_CTX_set_padding(slot.ctx.get(), 0) != 1)
            return nullptr;
        std::memcpy(slot.chain.data(), iv.data(), kBlock);
        slot.envelope = envelope;
    }
    return &slot;
}

// XORs the first block of `block` with `a` XOR `b`.
void correctFirstBlock(unsigned char* block, const unsigned char* a, const unsigned char* b) {
    for (std::size_t i = 0; i < kBlock; ++i) block[i] ^= static_cast<unsigned char>(a[i] ^ b[i]);
}

// Runs whole blocks through the slot's context; false (and the slot set up afresh next
// time) when the library fails.
bool runBlocks(Slot& slot, unsigned char* out, const unsigned char* in, std::size_t size) {
    int len = 0;
    if (EVP_CipherUpdate(slot.ctx.get(), out, &len, in, static_cast<int>(size)) == 1 && static_cast<std::size_t>(len) == size)
        return true;
    slot.envelope = 0;
    return false;
}

std::optional<std::string> encryptPadded(std::uint64_t envelope, const std::string& key, const std::string& iv,
                                         std::string_view plain) {
    Slot* slot = threadSlot(true, envelope, key, iv);
    if (!slot) return std::nullopt;
    // PKCS#7: 1 to 16 bytes, each holding their count.
    const std::size_t pad = kBlock - plain.size() % kBlock;
    std::string in(plain.size() + pad, static_cast<char>(pad));
    std::memcpy(in.data(), plain.data(), plain.size());
    auto* bytes = reinterpret_cast<unsigned char*>(in.data());
    correctFirstBlock(bytes, reinterpret_cast<const unsigned char*>(iv.data()), slot->chain.data());
    std::string out(in.size(), '\0');
    auto* cipher = reinterpret_cast<unsigned char*>(out.data());
    if (!runBlocks(*slot, cipher, bytes, in.size())) return std::nullopt;
    std::memcpy(slot->chain.data(), cipher + out.size() - kBlock, kBlock);
    return out;
}

std::optional<std::string> decryptPadded(std::uint64_t envelope, const std::string& key, const std::string& iv,
                                         std::string_view cipher) {
    if (cipher.empty() || cipher.size() % kBlock != 0) return std::nullopt;
    Slot* slot = threadSlot(false, envelope, key, iv);
    if (!slot) return std::nullopt;
    std::string out(cipher.size(), '\0');
    auto* plain = reinterpret_cast<unsigned char*>(out.data());
    const auto* in = reinterpret_cast<const unsigned char*>(cipher.data());
    if (!runBlocks(*slot, plain, in, cipher.size())) return std::nullopt;
    correctFirstBlock(plain, slot->chain.data(), reinterpret_cast<const unsigned char*>(iv.data()));
    std::memcpy(slot->chain.data(), in + cipher.size() - kBlock, kBlock);
    const unsigned pad = plain[out.size() - 1];
    if (pad == 0 || pad > kBlock) return std::nullopt;
    for (std::size_t i = 1; i <= pad; ++i)
        if (plain[out.size() - i] != pad) return std::nullopt;
    out.resize(out.size() - pad);
    return out;
}

std::atomic<std::uint64_t> nextEnvelopeId{1};

std::string trimCr(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
    return s;
}

}  // namespace

Envelope::Envelope(std::string key, std::string iv) : key_(std::move(key)), iv_(std::move(iv)), id_(nextEnvelopeId++) {
    if (key_.size() != 32 || iv_.size() != 16) throw std::invalid_argument("envelope needs a 32-byte key and 16-byte vector");
}

std::optional<Envelope> Envelope::fromKeyFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string header, line;
    if (!std::getline(in, header) || !std::getline(in, line)) return std::nullopt;
    line = trimCr(line);
    std::vector<std::string> cols;
    std::stringstream ss(line);
    for (std::string col; std::getline(ss, col, ',');) cols.push_back(col);
    // The first column is not checked and columns past the third are ignored. Because the line is
    // split at commas, neither the key nor the vector can contain one.
    if (cols.size() < 3 || cols[1].size() != 32 || cols[2].size() != 16) return std::nullopt;
    return Envelope(cols[1], cols[2]);
}

std::string Envelope::seal(std::string_view plain) const {
    auto cipher = encryptPadded(id_, key_, iv_, plain);
    return cipher ? base64Encode(*cipher) : std::string();
}

std::optional<std::string> Envelope::open(std::string_view base64) const {
    auto raw = base64Decode(base64);
    if (!raw || raw->empty() || raw->size() % 16 != 0) return std::nullopt;
    return decryptPadded(id_, key_, iv_, *raw);
}

std::string Envelope::base64Encode(std::string_view bytes) {
    // The extra byte is for the NUL that EVP_EncodeBlock appends; its return value leaves it out.
    // For 16 bytes the buffer is 25 long and is cut to 24.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::string> Envelope::base64Decode(std::string_view text) {
    // One table look-up per character: 1 = alphabet or padding, 2 = skipped whitespace.
    static const auto kClass = [] {
        std::array<unsigned char, 256> t{};
        for (unsigned char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="))
            t[c] = 1;
        t['\r'] = t['\n'] = t[' '] = 2;
        return t;
    }();
    // Text without whitespace, the usual output of base64Encode, is decoded in place; a cleaned
    // copy is made only when one of these characters is found.
    const auto has = [&](char c) { return std::memchr(text.data(), c, text.size()) != nullptr; };
    std::string clean;
    if (has('\r') || has('\n') || has(' ')) {
        clean.reserve(text.size());
        for (char c : text) {
            const unsigned char k = kClass[static_cast<unsigned char>(c)];
            if (k == 0) return std::nullopt;
            if (k == 1) clean.push_back(c);
        }
        // From here text views clean, which is declared outside this block so that it outlives the
        // decoding below.
        text = clean;
    } else if (!text.empty() && (kClass[static_cast<unsigned char>(text.front())] != 1 ||
                                 kClass[static_cast<unsigned char>(text.back())] != 1)) {
        return std::nullopt;  // the decoder would trim these ends instead of refusing them
    }
    // Inside, the decoder itself refuses anything outside the alphabet and '='.
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return std::string();
    std::string out(text.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts '=' padding as zero bytes.
    std::size_t pad = 0;
    if (text.back() == '=') ++pad;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++pad;
    // Example: 24 characters ending in "==" decode to 18 bytes, and taking off the 2 padding bytes
    // leaves the original 16.
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

}  // namespace server
