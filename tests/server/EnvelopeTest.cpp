/*
 * Checks that sealed text opens to the same text, that malformed input is refused with an empty
 * result, and that base64 and password hashes follow strict rules. An Envelope depends only on its
 * key and IV, so sealing is repeatable, while a password hash differs on each call and can only be
 * checked through verify.
 */
#include <gtest/gtest.h>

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
