#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <atomic>
#include <thread>
#include <vector>

#include "crypto/Envelope.h"
#include "crypto/PasswordHash.h"

namespace {

const std::string kKey = "0123456789abcdef0123456789abcdef";
const std::string kIv = "fedcba9876543210";

TEST(Envelope, SealOpenRoundTripAndFixedVector) {
    server::Envelope env(kKey, kIv);
    const std::string text = R"({"id":"만세","pwd":"パス"})";
    std::string a = env.seal(text);
    EXPECT_EQ(a, env.seal(text));  // fixed vector: same text, same cipher text
    auto back = env.open(a);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, text);
}

// AES-256-CBC with PKCS#7 from a fresh context for each message, as any peer computes it.
std::string freshCbc(bool encrypt, const std::string& key, const std::string& iv, const std::string& in) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::string out(in.size() + 32, '\0');
    int n1 = 0, n2 = 0;
    const bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                      reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0) == 1 &&
                    EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n1,
                                     reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size())) == 1 &&
                    EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n1, &n2) == 1;
    EVP_CIPHER_CTX_free(ctx);
    out.resize(ok ? static_cast<std::size_t>(n1 + n2) : 0);
    return ok ? out : "<refused>";
}

// Messages of every length around the block size, one after another in both directions,
// each exactly what a fresh cipher makes of it; wrong padding is refused as it refuses it.
TEST(Envelope, EachMessageIsWhatAFreshCipherMakesOfIt) {
    server::Envelope env(kKey, kIv);
    for (std::size_t n = 0; n <= 49; ++n) {
        const std::string text(n, static_cast<char>('a' + n % 26));
        const std::string sealed = env.seal(text);
        const std::string raw = server::Envelope::base64Decode(sealed).value_or("");
        EXPECT_EQ(raw, freshCbc(true, kKey, kIv, text)) << n;
        EXPECT_EQ(env.open(sealed), text) << n;
        // One bit flipped: in the last byte of the padding (a cipher block before it), or in
        // the only block.
        std::string broken = raw;
        broken[broken.size() >= 32 ? broken.size() - 17 : 0] ^= 1;
        const std::string theirs = freshCbc(false, kKey, kIv, broken);
        const auto ours = env.open(server::Envelope::base64Encode(broken));
        EXPECT_EQ(ours.value_or("<refused>"), theirs) << n;
        EXPECT_EQ(env.open(sealed), text) << n;
    }
}

// Envelopes under different keys used in turn on each of several threads, and copies of
// them: every seal opens under its own key only and matches what a fresh envelope seals.
TEST(Envelope, SeveralKeysCopiesAndThreadsKeepEachKeyApart) {
    const std::vector<server::Envelope> keys = {server::Envelope(kKey, kIv),
                                                server::Envelope("abcdefghijklmnopqrstuvwxyz012345", kIv),
                                                server::Envelope(kKey, "0000000000000000")};
    std::vector<std::string> expected;
    for (const auto& env : keys) expected.push_back(server::Envelope(env).seal("the same text"));
    EXPECT_NE(expected[0], expected[1]);
    EXPECT_NE(expected[0], expected[2]);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            std::vector<server::Envelope> mine(keys);  // copies, used beside the originals
            for (int i = 0; i < 300; ++i) {
                const std::size_t k = static_cast<std::size_t>(i + t) % keys.size();
                const server::Envelope& env = i % 2 ? mine[k] : keys[k];
                const std::string text = "thread " + std::to_string(t) + " message " + std::to_string(i) + std::string(i % 40, 'x');
                const std::string sealed = env.seal(text);
                if (env.open(sealed) != text || mine[k].open(sealed) != text) ++wrong;
                if (keys[(k + 1) % keys.size()].open(sealed) == text) ++wrong;  // another key never opens it
                if (env.seal("the same text") != expected[k]) ++wrong;
                // Without its last block the padding is wrong: refused, and the next call unharmed.
                const std::string raw = server::Envelope::base64Decode(sealed).value_or("");
                if (raw.size() > 16 && env.open(server::Envelope::base64Encode(raw.substr(0, raw.size() - 16)))) ++wrong;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(Envelope, RejectsWhatIsNotAnEnvelope) {
    server::Envelope env(kKey, kIv);
    std::string sealed = env.seal("hello");
    std::string flipped = sealed;
    // Picks a letter different from the one present, so the text really changes.
    flipped[2] = flipped[2] == 'A' ? 'B' : 'A';
    // "QUJD" is valid base64 for the three bytes "ABC", so it must be refused after decoding.
    for (const std::string& bad : {std::string(""), std::string("not base64!"), std::string("QUJD"), sealed.substr(0, 8)}) {
        EXPECT_FALSE(env.open(bad)) << bad;
    }
    // A flipped byte either fails the padding check or yields different text, never a crash.
    auto maybe = env.open(flipped);
    if (maybe) {
        EXPECT_NE(*maybe, "hello");
    }
}

TEST(Envelope, Base64PaddingIsExact) {
    // Lengths 0 to 4 cover each remainder modulo 3, and so no, two and one padding signs.
    for (std::string s : {"", "a", "ab", "abc", "abcd"}) {
        auto back = server::Envelope::base64Decode(server::Envelope::base64Encode(s));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, s);
    }
}

TEST(Envelope, Base64RefusesStrayCharactersAtEitherEndOrInside) {
    // "QUJDRA==" is "ABCD"; line breaks and spaces are skipped, nothing else is.
    for (const char* bad : {"QUJDRA==!", "!QUJDRA==", "\tQUJDRA==", "QUJD\tRA==", "QUJDRA=\x80", "QU-DRA=="})
        EXPECT_FALSE(server::Envelope::base64Decode(bad)) << bad;
    for (const char* good : {"QUJDRA==", "QUJD\r\nRA==\n", " QUJDRA=="})
        EXPECT_EQ(server::Envelope::base64Decode(good).value_or("?"), "ABCD") << good;
}

TEST(PasswordHash, SaltedAndVerifiable) {
    server::PasswordHash h(1000);
    std::string a = h.hash("secret"), b = h.hash("secret");
    EXPECT_NE(a, b);                       // salted
    EXPECT_EQ(a.find("secret"), std::string::npos);
    EXPECT_TRUE(h.verify("secret", a));
    EXPECT_FALSE(h.verify("Secret", a));
    // A malformed or empty stored hash counts as a mismatch.
    EXPECT_FALSE(h.verify("secret", "pbkdf2$x$zz$zz"));
    EXPECT_FALSE(h.verify("secret", ""));
}

}  // namespace
