/*
 * Checks the text envelope: AES-256-CBC with PKCS#7 padding, written as Base64, whatever the
 * type's name suggests. Key and vector are global strings, so the fixture saves them, sets its own
 * and puts the old ones back, which lets a test overwrite them freely.
 */
#include "core/Global.h"
#include "web/Des.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::string fromHex(const std::string& hex) {
    std::string out;
    // Two digits make one byte, "6b" giving 0x6b; a leftover odd digit is ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Seeded printable key and vector, like the shipped key resource.
class DesTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedKey = Global::cipherKey;
        savedIV = Global::cipherIV;
        // The fixed seed repeats the same key on each run, so a failure can be reproduced.
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> ch('!', '~');
        Global::cipherKey.clear();
        Global::cipherIV.clear();
        // 32 bytes are an AES-256 key, 16 are one cipher block.
        for (int i = 0; i < 32; ++i) Global::cipherKey += static_cast<char>(ch(rng));
        for (int i = 0; i < 16; ++i) Global::cipherIV += static_cast<char>(ch(rng));
    }
    void TearDown() override {
        Global::cipherKey = savedKey;
        Global::cipherIV = savedIV;
    }
    std::string savedKey, savedIV;
};

TEST_F(DesTest, KeyAndVectorAreGlobalsAliases) {
    // Comparing addresses proves these are two names for one string, so a change through either is
    // seen by both.
    EXPECT_EQ(&Des::Skey, &Global::cipherKey);
    EXPECT_EQ(&Des::SIV, &Global::cipherIV);
    EXPECT_TRUE(Des::ready());
}

TEST_F(DesTest, MatchesTheAes256CbcReferenceVector) {
    // First block of the published AES-256-CBC example; PKCS#7 adds a second block.
    Des::Skey = fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    Des::SIV = fromHex("000102030405060708090a0b0c0d0e0f");
    std::string plain = fromHex("6bc1bee22e409f96e93d7e117393172a");
    auto raw = Global::Base64Decode(Des::Encrypt(plain));
    ASSERT_TRUE(raw);
    ASSERT_EQ(raw->size(), 32u);
    // The published example has no padding, so only its own block can be compared.
    EXPECT_EQ(raw->substr(0, 16), fromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"));
}

TEST_F(DesTest, SameTextSameCipherAndRoundTrips) {
    const std::string texts[] = {"", "{\"uniqid\":\"12\",\"loginkey\":\"abc\"}", "한글 テスト ⓖ ⓒ {0:N0}",
                                 std::string(1000, 'x')};
    for (const auto& t : texts) {
        std::string c1 = Des::Encrypt(t);
        // Holds because the vector is fixed rather than drawn for each message.
        EXPECT_EQ(c1, Des::Encrypt(t)) << t;
        EXPECT_EQ(c1.size() % 4, 0u);
        auto back = Des::Decrypt(c1);
        ASSERT_TRUE(back) << t;
        EXPECT_EQ(*back, t);
        EXPECT_EQ(Des::Decrypt(c1 + "\r\n"), t);  // a trailing line break is tolerated
    }
}

TEST_F(DesTest, BadInputFailsCleanly) {
    std::string good = Des::Encrypt("hello world");
    std::string otherKeyCipher;
    {
        // Encrypts with one key bit flipped, then restores the key so the checks below use the
        // right one.
        std::string k = Des::Skey;
        Des::Skey[0] = static_cast<char>(Des::Skey[0] ^ 1);
        otherKeyCipher = Des::Encrypt("hello world");
        Des::Skey = k;
    }
    // "QUJD" decodes to 3 bytes and the next entry to 15, neither a whole block. The good text has
    // 24 characters for 16 bytes; without the last four, 15 bytes remain.
    const std::string bad[] = {"", "not base64 at all!", "QUJD", Global::Base64Encode(std::string(15, 'a')),
                               good.substr(0, good.size() - 4), "<html>500</html>"};
    for (const auto& b : bad) EXPECT_FALSE(Des::Decrypt(b)) << b;
    auto wrong = Des::Decrypt(otherKeyCipher);  // wrong key: bad padding or different text
    EXPECT_TRUE(!wrong || *wrong != "hello world");
}

TEST_F(DesTest, MissingKeyGivesNoEnvelope) {
    // Five bytes instead of 32: encryption then answers with an empty string and decryption with
    // an empty optional.
    Des::Skey = "short";
    EXPECT_FALSE(Des::ready());
    EXPECT_EQ(Des::Encrypt("x"), "");
    EXPECT_FALSE(Des::Decrypt("AAAAAAAAAAAAAAAAAAAAAA=="));
}

} // namespace
