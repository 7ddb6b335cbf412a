/*
 * Pins the exact results of Global's formatting, e-mail, byte-order, bzip2, Base64 and maths
 * helpers, and of the insertion-ordered map. Tests for hooks, popups and localised text set
 * statics of Global or UserMenuData, call the helper and then put the statics back, because a
 * changed one would reach later tests in the same process. InitialState reads shared statics
 * without a reset, so it relies on that restoring. The e-mail check is tested twice, against
 * hand-picked edges and against a regular expression on random text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "core/BZip2Error.h"
#include "core/Global.h"
#include "core/OrderedMap.h"
#include "core/UserMenuData.h"
#include "CoreTestSupport.h"

TEST(ConvertDisplayNumber, Table) {
    // The expected texts are the scaled number cut, not rounded, to four characters, with a bare
    // ".00" or trailing dot dropped: 12.345 gives 12.3K, 1.009 gives 1K and 123.456 gives 123K.
    // The sign is lost, and the smallest 64-bit value shows the cut falling inside a grouped
    // number.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "0"},           {999, "999"},         {1000, "1K"},         {1009, "1K"},
        {1010, "1.01K"},    {1234, "1.23K"},      {1500, "1.50K"},      {12345, "12.3K"},
        {123456, "123K"},   {999999, "999K"},     {1000000, "1M"},      {2500000, "2.50M"},
        {1000000000, "1B"}, {-5000, "5K"},        {-999, "999"},        {999999999, "1B"} /* single precision rounds up */,
        {std::numeric_limits<std::int64_t>::min(), "9,22B"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(Global::ConvertDisplayNumber(n), text) << n;
}

TEST(FormatN0, GroupsThousandsAndKeepsSign) {
    EXPECT_EQ(Global::formatN0(0), "0");
    EXPECT_EQ(Global::formatN0(999), "999");
    EXPECT_EQ(Global::formatN0(1234567), "1,234,567");
    EXPECT_EQ(Global::formatN0(-1234), "-1,234");
    // The smallest value has no positive counterpart in 64 signed bits, so simply negating it
    // before grouping would overflow.
    EXPECT_EQ(Global::formatN0(std::numeric_limits<std::int64_t>::min()), "-9,223,372,036,854,775,808");
    EXPECT_EQ(Global::formatN2(1234.5), "1,234.50");
    // A negative value that rounds to zero must not keep its minus sign.
    EXPECT_EQ(Global::formatN2(-0.001), "0.00");
}

TEST(FormatText, PlaceholdersOfLocalisedPatterns) {
    EXPECT_EQ(Global::formatText("Version {0}", {"7.0"}), "Version 7.0");
    EXPECT_EQ(Global::formatText("{1} then {0}", {"a", "b"}), "b then a");
    EXPECT_EQ(Global::formatText("\u24D6 {0:N0}", {1234567}), "\u24D6 1,234,567");
    EXPECT_EQ(Global::formatText("{0}", {1234567}), "1234567");
    EXPECT_EQ(Global::formatText("{0} and {1}", {"x"}), "x and {1}");  // missing argument stays visible
    // Doubled braces become single ones, while a placeholder without a number and an unclosed
    // brace are copied through unchanged.
    EXPECT_EQ(Global::formatText("{{0}} {x} {", {"y"}), "{0} {x} {");
}

TEST(GetUniqKey, FormatsLocalTimeWithoutLeadingZerosAfterTheDate) {
    EXPECT_EQ(Global::getUniqKey(Global::LocalTime{2027, 1, 1, 0, 0, 0, 0}), "010120270000");
    // Only day and month are padded: 07 03 2026, then 9, 5, 3 and 42 run together.
    EXPECT_EQ(Global::getUniqKey(Global::LocalTime{2026, 3, 7, 9, 5, 3, 42}), "0703202695342");
    resetGlobalTables();
    Global::hooks.localNow = [] { return Global::LocalTime{2030, 12, 31, 23, 59, 59, 999}; };
    // The login key adds 16 random hex digits, so the same millisecond gives different keys.
    const std::string a = Global::getUniqKey(), b = Global::getUniqKey();
    // At 23:59:59.999 the time part has its greatest length: 8 date digits plus 2+2+2+3 makes 17,
    // and the 16 random digits bring the key to 33.
    EXPECT_EQ(a.substr(0, 17), "31122030235959999");
    ASSERT_EQ(a.size(), 33u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef", 17), std::string::npos);
    EXPECT_NE(a, b);
    resetGlobalTables();
    // With the hook gone the real clock is used, so only a lower bound holds: 8 date digits, at
    // least one digit for each of four time fields, and 16 random ones.
    EXPECT_GE(Global::getUniqKey().size(), 28u);
}

TEST(IsValidEmail, UnanchoredPattern) {
    EXPECT_FALSE(Global::IsValidEmail("user@localhost"));
    EXPECT_TRUE(Global::IsValidEmail("a@b.co"));
    EXPECT_TRUE(Global::IsValidEmail("  mail me at first.last@sea.example.org please "));
    EXPECT_FALSE(Global::IsValidEmail(""));
    EXPECT_FALSE(Global::IsValidEmail("no-at-sign.example.com"));
    // A huge input is refused without exhausting the matcher's stack.
    EXPECT_FALSE(Global::IsValidEmail(std::string(200000, 'a') + "@b.co"));
    // A local part of 1,000 characters must still pass, so any length limit has to lie above this.
    EXPECT_TRUE(Global::IsValidEmail(std::string(1000, 'a') + "@b.co"));
    // Where the local part and the domain labels begin and end.
    const std::pair<const char*, bool> cases[] = {
        {"a@b-c.d", true},   {"a@b.-c", false},  {"a@-b.c", false},    {"a@b-.c", false}, {"a.@b.c", false},
        {"x.a@b.c", true},   {"@b.c", false},    {"a@b.", false},      {"a@.b.c", false}, {"a@@b.c", false},
        {"a@b@c.d", true},   {"a@b c.d", false}, {"!#$%&'*+/=?^_`{|}~-@b.c", true},     {"a@b..c", false},
        {"a@b.c-", true},    {"a b@c.d", true},  {"\xc3\xa9@b.c", false}, {"a@b.\xc3\xa9", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(Global::IsValidEmail(text), valid) << text;
    // A long run of look-alikes ends in time: every '@' is tried once, not every split.
    std::string odd;
    // The joined text holds 200 '@' signs but no dot, so no domain can be completed from any of
    // them.
    for (int i = 0; i < 200; ++i) odd += "a@a-a";
    EXPECT_FALSE(Global::IsValidEmail(odd));
}

TEST(IsValidEmail, AgreesWithTheAddressPatternOnRandomText) {
    // The direct check must accept exactly what the unanchored address pattern finds.
    static const std::regex pattern(
        R"([a-zA-Z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[a-zA-Z0-9!#$%&'*+/=?^_`{|}~-]+)*@(?:[a-zA-Z0-9](?:[a-zA-Z0-9-]*[a-zA-Z0-9])?\.)+[a-zA-Z0-9](?:[a-zA-Z0-9-]*[a-zA-Z0-9])?)");
    // A small alphabet rich in '@' and '.' makes near-valid addresses common; '!' and '_' are
    // allowed before the '@' but not in the domain, and a space in neither. The fixed seed repeats
    // the same texts on each run.
    const std::string alphabet = "aZ0-.@! _";
    std::mt19937 rng(7);
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text(rng() % 12, ' ');
        for (char& c : text) c = alphabet[rng() % alphabet.size()];
        const bool expected = std::regex_search(text, pattern);
        ASSERT_EQ(Global::IsValidEmail(text), expected) << '"' << text << '"';
        accepted += expected;
    }
    EXPECT_GT(accepted, 30);  // the sample reaches both answers
}

TEST(ByteHelpers, LittleEndianWritersAndReaders) {
    // The 0xAA filler shows which bytes a writer left alone; byte 14 is checked for it after the
    // 16-bit write below.
    std::vector<std::uint8_t> buf(16, 0xAA);
    Global::IntToByte(buf, 0, 1);
    EXPECT_EQ((std::vector<std::uint8_t>(buf.begin(), buf.begin() + 4)), (std::vector<std::uint8_t>{1, 0, 0, 0}));
    Global::IntToByte(buf, 0, -1);
    EXPECT_EQ((std::vector<std::uint8_t>(buf.begin(), buf.begin() + 4)),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    // Eight different byte values reveal the order: the lowest, 0x08, lands at offset 4 and the
    // highest, 0x01, at offset 11.
    Global::Int64ToByte(buf, 4, 0x0102030405060708LL);
    EXPECT_EQ(buf[4], 0x08);
    EXPECT_EQ(buf[11], 0x01);
    EXPECT_EQ(Global::ByteToInt64(buf, 4), 0x0102030405060708LL);
    Global::ShortToByte(buf, 12, 0x12345);  // only the low 16 bits
    EXPECT_EQ(buf[12], 0x45);
    EXPECT_EQ(buf[13], 0x23);
    EXPECT_EQ(buf[14], 0xAA);
    EXPECT_EQ(Global::ByteToShort(buf, 12), 0x2345);
    // 1.0f is 0x3F800000 in IEEE single precision, stored lowest byte first.
    Global::FloatToByte(buf, 0, 1.0f);
    EXPECT_EQ((std::vector<std::uint8_t>(buf.begin(), buf.begin() + 4)),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x80, 0x3F}));
    EXPECT_FLOAT_EQ(Global::ByteToFloat(buf, 0), 1.0f);
    Global::IntToByte(buf, 12, -123456);
    EXPECT_EQ(Global::ByteToInt(buf, 12), -123456);
}

TEST(ByteHelpers, OutOfRangeThrowsInsteadOfWritingPastTheBuffer) {
    std::vector<std::uint8_t> buf(8, 0);
    EXPECT_THROW(Global::IntToByte(buf, 5, 1), std::out_of_range);
    EXPECT_THROW(Global::Int64ToByte(buf, 1, 1), std::out_of_range);
    // Adding 4 to this offset wraps round to 2, so a bounds check written as offset + size <=
    // length would wrongly let it through.
    EXPECT_THROW(Global::ByteToInt(buf, std::numeric_limits<std::size_t>::max() - 1), std::out_of_range);
    EXPECT_THROW(Global::ByteToShort(buf, 7), std::out_of_range);
    // Offset 0 plus 8 bytes ends exactly at the buffer's end, which is still allowed.
    EXPECT_NO_THROW(Global::Int64ToByte(buf, 0, 1));
    EXPECT_EQ(buf, (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(BZip2, RoundTripIgnoresTrailingBytes) {
    std::vector<std::uint8_t> msg;
    for (int i = 0; i < 700; ++i) msg.push_back(static_cast<std::uint8_t>(i * 7));
    auto packed = Global::Compress(msg);
    ASSERT_GE(packed.size(), 4u);
    EXPECT_EQ(packed[0], 'B');
    EXPECT_EQ(packed[3], '3');  // block size 3
    EXPECT_EQ(Global::Decompress(packed), msg);
    // Receive buffers are zero padded after the stream.
    packed.resize(4096, 0);
    EXPECT_EQ(Global::Decompress(packed), msg);
    // An empty message packs into a real stream that unpacks to nothing, whereas an input of no
    // bytes at all is an error, as the next test shows.
    EXPECT_TRUE(Global::Decompress(Global::Compress({})).empty());
}

TEST(BZip2, CorruptTruncatedAndOversizeStreamsThrow) {
    std::vector<std::uint8_t> msg(5000, 'x');
    const auto packed = Global::Compress(msg);
    auto corrupt = packed;
    corrupt[packed.size() / 2] ^= 0xFF;
    corrupt[packed.size() / 2 + 1] ^= 0x55;
    EXPECT_THROW(Global::Decompress(corrupt), BZip2Error);
    // Dropping the last five bytes cuts into the stream's closing checksum, so the decoder never
    // reaches a proper end.
    EXPECT_THROW(Global::Decompress(std::vector<std::uint8_t>(packed.begin(), packed.end() - 5)), BZip2Error);
    EXPECT_THROW(Global::Decompress(std::vector<std::uint8_t>(64, 0)), BZip2Error);
    EXPECT_THROW(Global::Decompress(std::vector<std::uint8_t>{}), BZip2Error);
    // A small stream that expands beyond the cap is refused.
    EXPECT_THROW(Global::Decompress(packed, 4096), BZip2Error);
    // The cap is inclusive: 5,000 bytes of output fit a limit of 5,000.
    EXPECT_EQ(Global::Decompress(packed, 5000), msg);
}

TEST(Base64, PaddingAndInvalidInput) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"바다", "67CU64uk"}};
    for (const auto& [plain, coded] : cases) {
        EXPECT_EQ(Global::Base64Encode(plain), coded);
        EXPECT_EQ(Global::Base64Decode(coded), plain);
    }
    // Three characters are not a full group of four, so the answer is nullopt rather than a partly
    // decoded text.
    EXPECT_EQ(Global::Base64Decode("Zm9"), std::nullopt);
    EXPECT_EQ(Global::Base64Decode("Zm9*"), std::nullopt);
}

TEST(MathHelpers, LerpIsUnclampedAndAngleIgnoresZ) {
    EXPECT_FLOAT_EQ(Global::lerp(2, 4, 0.5f), 3);
    EXPECT_FLOAT_EQ(Global::lerp(2, 4, 2), 6);
    EXPECT_NEAR(Global::getAngle({0, 0, 5}, {1, 1, -3}), 45.0f, 1e-4);
    // From (1,1) to (0,1) the step is (-1,0), which points along negative x, hence 180 degrees.
    EXPECT_NEAR(Global::getAngle({1, 1, 0}, {0, 1, 0}), 180.0f, 1e-4);
}

TEST(Hooks, ShopOpenChoosesPopupByFreeChargeState) {
    struct Case {
        int adsCount;
        std::int64_t chargeTime;
        std::string popup;
        bool onlyShop;
    };
    // The free-charge popup is expected for adsCount 4 with chargeTime 0; either a count of 5 or a
    // non-zero chargeTime leads to the shop alone.
    for (const Case& c : {Case{5, 0, "ShopPopup", true}, Case{0, 30, "ShopPopup", true},
                          Case{4, 0, "FreeChargePopup", false}}) {
        resetGlobalTables();
        std::vector<std::string> shown;
        bool onlyShop = false;
        // These hooks capture locals of this loop pass by reference, so they must be replaced
        // before anything calls them after the pass ends; the next reset does that.
        Global::hooks.showPopup = [&](const std::string& p) { shown.push_back(p); };
        Global::hooks.setShopType = [&](Global::SHOP_OPEN_TYPE t) { onlyShop = t == Global::SHOP_OPEN_TYPE::ONLY_SHOP; };
        UserMenuData::adsCount = c.adsCount;
        UserMenuData::chargeTime = c.chargeTime;
        Global::shopOpen();
        EXPECT_EQ(shown, std::vector<std::string>{c.popup});
        EXPECT_EQ(onlyShop, c.onlyShop);
    }
    UserMenuData::adsCount = 0;
    UserMenuData::chargeTime = 0;
    resetGlobalTables();
    // Without hooks nothing happens but a log line.
    EXPECT_NO_THROW(Global::shopOpen());
    EXPECT_NO_THROW(Global::alramMessage("x"));
    EXPECT_EQ(Global::getKeyboardHeight(), 0);
}

TEST(Localize, MissingKeyOrLanguageFallsBackToTheKey) {
    resetGlobalTables();
    Global::localizeData.insert("OK", LocalizeData{{"확인", "OK"}});
    EXPECT_EQ(Global::localize("OK"), "확인");
    Global::gLang = 1;
    EXPECT_EQ(Global::localize("OK"), "OK");
    Global::gLang = 2;  // only two texts on this line
    EXPECT_EQ(Global::localize("OK"), "OK");
    // findLocalize reports the missing third text as nullopt, which is how a caller can tell it
    // from a text equal to its key.
    EXPECT_EQ(Global::findLocalize("OK"), std::nullopt);
    EXPECT_EQ(Global::localize("NOT_THERE"), "NOT_THERE");
    // A negative language must be caught as well as one past the last text, or it would index
    // before the list.
    Global::gLang = -1;
    EXPECT_EQ(Global::localize("OK"), "OK");
    resetGlobalTables();
}

TEST(OrderedMap, KeepsInsertionOrderAndRefusesDuplicates) {
    OrderedMap<int, std::string> m;
    EXPECT_TRUE(m.insert(30, "a"));
    EXPECT_TRUE(m.insert(10, "b"));
    EXPECT_TRUE(m.insert(20, "c"));
    // A refused insert leaves the first value in place, while operator[] below appends a key that
    // is missing.
    EXPECT_FALSE(m.insert(10, "z"));
    EXPECT_EQ(m.at(10), "b");
    m[40] = "d";
    std::vector<int> keys;
    for (const auto& [k, v] : m) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<int>{30, 10, 20, 40}));
    EXPECT_TRUE(m.erase(10));
    // Erasing 10 closes the gap, leaving 30, 20, 40; lookup by key must still find 40 at its new
    // position.
    EXPECT_EQ(m.entryAt(1).first, 20);
    EXPECT_EQ(*m.find(40), "d");
    EXPECT_EQ(m.find(10), nullptr);
    EXPECT_THROW(m.at(10), std::out_of_range);
}

TEST(InitialState, DefaultsOfTheSharedState) {
    EXPECT_FLOAT_EQ(Global::fishSpeed[1], 4.0f);
    EXPECT_FLOAT_EQ(Global::fishSpeed[8], 0.5f);
    EXPECT_EQ(Global::gGameVer, "7.0");
    EXPECT_FLOAT_EQ(Global::pingGameTime, 3.0f);
    EXPECT_FLOAT_EQ(Global::pingLobbyTime, 10.0f);
    EXPECT_EQ(Global::bggroundType, Global::BACK_GROUND::BG_1);
    EXPECT_EQ(Global::daynightType, Global::DAY_NIGHT::DN_DAY);
    EXPECT_EQ(UserMenuData::coinDropType, COIN_DROP_TYPE::DROP_100);
    // These numbers change if an enumerator is added or moved ahead of the one named, so such an
    // edit fails here.
    EXPECT_EQ(static_cast<int>(Global::STATE_FLAG::BAEDANG_AREA), 15);
    EXPECT_EQ(static_cast<int>(Global::REEL_IMAGE::JBAR_3), 14);
    EXPECT_EQ(static_cast<int>(Global::RICH_STATUS::RICH_ALPHA_DECREASE), 8);
}

TEST(PseudoLocale, LongerBracketedAndAccentedWithPlaceholdersAndLinksKept) {
    const std::string p = Global::pseudoLocalize("Version {0}: see [url=https://x.invalid/a]our page[/url]");
    EXPECT_EQ(p.front(), '[');
    EXPECT_EQ(p.back(), ']');
    EXPECT_NE(p.find("{0}"), std::string::npos);
    EXPECT_NE(p.find("[url=https://x.invalid/a]"), std::string::npos);
    EXPECT_NE(p.find("[/url]"), std::string::npos);
    EXPECT_NE(p.find("Véršíöñ"), std::string::npos);
    const auto codePoints = [](const std::string& s) {
        std::size_t n = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx; skipping them counts a two-byte letter
        // such as é once.
        for (unsigned char c : s) n += (c & 0xC0) != 0x80;
        return n;
    };
    // Every letter is whole: the filler once cut letters of two bytes in the middle.
    const auto validUtf8 = [](const std::string& s) {
        for (std::size_t i = 0; i < s.size();) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            // The lead byte gives the length: é is C3 A9, and C3 masked with E0 is C0, so 2. A
            // stray continuation byte gives 0 and is rejected.
            const std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
            if (n == 0 || i + n > s.size()) return false;
            for (std::size_t k = 1; k < n; ++k)
                if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
            i += n;
        }
        return true;
    };
    const std::string plain = "Tap the field to drop a medal";
    // The sample has 29 characters, and 29 * 14 / 10 is 40 in whole numbers; multiplying first
    // matters, since 14 / 10 alone would be 1.
    EXPECT_GE(codePoints(Global::pseudoLocalize(plain)), codePoints(plain) * 14 / 10);
    for (const char* text : {"Cancel", "Version {0}", "Tap the field to drop a medal", "A"})
        EXPECT_TRUE(validUtf8(Global::pseudoLocalize(text))) << text;
    // The lookup serves it from the English column.
    const int lang = Global::gLang;
    // Emptied first so that an "OK" entry left by another test cannot be the one looked up.
    Global::localizeData.clear();
    LocalizeData d;
    d.localize = {"확인", "OK", "OK"};
    Global::localizeData.insert("OK", d);
    Global::gLang = Global::kPseudoLang;
    // The length is in bytes: '[' and 'K' take one each and Ö takes two.
    EXPECT_EQ(Global::localize("OK").substr(0, 4), "[ÖK");
    Global::gLang = lang;
    Global::localizeData.clear();
}
