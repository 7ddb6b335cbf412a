// Wire codec: request and answer layouts, size checks, framing and frame cutting.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/BZip2Error.h"
#include "core/BZip2Scratch.h"
#include "core/GameMessages.h"
#include "core/Global.h"
#include "core/WheelResult.h"

using namespace GameMessages;

namespace {

// Some offsets and sizes below write this length out as 13, so a key of another length means
// changing those too.
const std::string kKey = "2212202619443";  // 13 bytes, a typical login key

// The value is copied out because offset 4 need not be aligned for eight bytes. It is read in the
// machine's own byte order, which the tests expect to be little-endian.
std::int64_t read64(Bytes b, std::size_t at) {
    std::int64_t v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}
std::int32_t read32(Bytes b, std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Every byte outside [from, to) is zero.
void expectZeroOutside(Bytes b, std::size_t from, std::size_t to) {
    // Bytes 0 to 3 hold the message type and are skipped. An empty range such as [4, 4) therefore
    // demands that everything after the type is zero.
    for (std::size_t i = 4; i < b.size(); ++i)
        if (i < from || i >= to) {
            EXPECT_EQ(b[i], 0) << "byte " << i;
        }
}

}  // namespace

// The layout under test is the type at 0, the key length at 4, the key from 5, then the request's
// own fields, with zeros up to 200 bytes. With the 13-byte key the fields start at 18.
TEST(GameRequests, KeyedRequestsHaveFixedLayout) {
    struct Case {
        std::int32_t type;
        std::function<bool(MessageBuffer&)> build;
        std::vector<std::uint8_t> fields;  // bytes expected at 5 + L
    };
    const std::string text = line4Text("Nemo", 1234567);
    // The text travels behind a length byte. "Nemo;1,234,567" is 14 bytes long, so with the key
    // before it the field covers bytes 18 to 32.
    std::vector<std::uint8_t> line4{static_cast<std::uint8_t>(text.size())};
    line4.insert(line4.end(), text.begin(), text.end());
    const Case cases[] = {
        {MEDAL_DROP_START, [](MessageBuffer& m) { return buildKeyedRequest(m, MEDAL_DROP_START, kKey); }, {}},
        {MEDAL_DROP_FINISH, [](MessageBuffer& m) { return buildKeyedRequest(m, MEDAL_DROP_FINISH, kKey); }, {}},
        {WHEEL_SPIN, [](MessageBuffer& m) { return buildKeyedRequest(m, WHEEL_SPIN, kKey); }, {}},
        {TAKE, [](MessageBuffer& m) { return buildKeyedRequest(m, TAKE, kKey); }, {}},
        {RICH, [](MessageBuffer& m) { return buildKeyedRequest(m, RICH, kKey); }, {}},
        {WUP, [](MessageBuffer& m) { return buildWUPBigSmall(m, kKey, 2); }, {2}},
        {SERVER_MESSAGE, [&](MessageBuffer& m) { return buildLine4Message(m, kKey, text); }, line4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        MessageBuffer m;
        ASSERT_TRUE(c.build(m));
        const Bytes b = m.bytes();
        ASSERT_EQ(b.size(), 200u);
        EXPECT_EQ(read32(b, 0), c.type);
        EXPECT_EQ(b[4], kKey.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 5), kKey.size()), kKey);
        const std::size_t at = 5 + kKey.size();
        for (std::size_t i = 0; i < c.fields.size(); ++i) EXPECT_EQ(b[at + i], c.fields[i]) << "field byte " << i;
        expectZeroOutside(b, 4, at + c.fields.size());

        // The server reads back what was built.
        const auto r = decodeRequest(b);
        // Decoding the built bytes checks both directions against each other, after the checks
        // above have pinned the layout itself.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->type, c.type);
        EXPECT_EQ(r->loginKey, kKey);
        if (c.type == WUP) {
            EXPECT_EQ(r->bigOrSmall, 2);
        }
        if (c.type == SERVER_MESSAGE) {
            EXPECT_EQ(r->text, "Nemo;1,234,567");
        }
    }
}

// These two carry no login key and have their own sizes. The ping is only a type padded to 10
// bytes; the user data request has the id at 4 to 11, the machine at 12 and zeros up to 20.
TEST(GameRequests, PingAndUserDataLayouts) {
    MessageBuffer m;
    ASSERT_TRUE(buildClientPing(m));
    // The size is set by each build, so the same buffer can carry the ping first and the longer
    // request afterwards.
    EXPECT_EQ(m.size, 10u);
    EXPECT_EQ(read32(m.bytes(), 0), PING);
    expectZeroOutside(m.bytes(), 4, 4);

    // The 10,000 machine travels as byte value 3 at offset 12.
    ASSERT_TRUE(buildGetUserData(m, 0x0102030405060708LL, 3));
    const Bytes b = m.bytes();
    ASSERT_EQ(b.size(), 20u);
    EXPECT_EQ(read32(b, 0), GET_USERDATA);
    EXPECT_EQ(b[4], 0x08);  // little-endian
    EXPECT_EQ(read64(b, 4), 0x0102030405060708LL);
    EXPECT_EQ(b[12], 3);
    expectZeroOutside(b, 4, 13);
    const auto r = decodeRequest(b);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->uniqId, 0x0102030405060708LL);
    EXPECT_EQ(r->coinDropType, 3);
}

// Each limit is tried at the last size that fits and at one byte more. A plain key may have 200 -
// 5 = 195 bytes, and the double-up choice takes one of them, leaving 194. Line-4 text has its own
// length byte, so beside the 13-byte key 200 - 6 - 13 = 181 bytes remain. Lengths above 255 are
// tried as well, since they would not fit into the length byte.
TEST(GameRequests, KeyOrTextThatWouldNotFitIsRefused) {
    struct Case {
        const char* name;
        std::function<bool(MessageBuffer&)> build;
        bool fits;
    };
    const std::string key195(195, 'k'), key196(196, 'k'), key194(194, 'k'), key300(300, 'k');
    const Case cases[] = {
        {"plain key filling 200 bytes", [&](MessageBuffer& m) { return buildKeyedRequest(m, WHEEL_SPIN, key195); }, true},
        {"plain key one byte over", [&](MessageBuffer& m) { return buildKeyedRequest(m, WHEEL_SPIN, key196); }, false},
        {"key over 255 bytes", [&](MessageBuffer& m) { return buildKeyedRequest(m, WHEEL_SPIN, key300); }, false},
        {"double-up key filling 200", [&](MessageBuffer& m) { return buildWUPBigSmall(m, key194, 1); }, true},
        {"double-up key one over", [&](MessageBuffer& m) { return buildWUPBigSmall(m, key195, 1); }, false},
        {"line-4 text filling 200", [&](MessageBuffer& m) { return buildLine4Message(m, kKey, std::string(200 - 6 - 13, 't')); }, true},
        {"line-4 text one over", [&](MessageBuffer& m) { return buildLine4Message(m, kKey, std::string(200 - 5 - 13, 't')); }, false},
        {"line-4 text over 255", [&](MessageBuffer& m) { return buildLine4Message(m, "", std::string(256, 't')); }, false},
    };
    for (const Case& c : cases) {
        MessageBuffer m;
        EXPECT_EQ(c.build(m), c.fits) << c.name;
        // A refused build reports size 0, so no half-written request is left looking complete.
        EXPECT_EQ(m.size, c.fits ? 200u : 0u) << c.name;
    }
}

TEST(GameRequests, MalformedRequestsAreRejected) {
    MessageBuffer m;
    ASSERT_TRUE(buildLine4Message(m, kKey, "Nemo;5"));
    std::vector<std::uint8_t> good(m.data.begin(), m.data.begin() + 200);

    // Each case damages a fresh copy of the good request in one place, so a rejection can be
    // traced to that change.
    auto with = [&](std::function<void(std::vector<std::uint8_t>&)> edit) {
        auto v = good;
        edit(v);
        return decodeRequest(v);
    };
    // The untouched copy has to decode, or the rejections below would prove nothing.
    EXPECT_TRUE(with([](auto&) {}));
    EXPECT_FALSE(with([](auto& v) { v.resize(199); })) << "short keyed request";
    // A key of 250 bytes starting at 5 would end at 255, past the 200 bytes there are.
    EXPECT_FALSE(with([](auto& v) { v[4] = 250; })) << "key length past the end";
    // Byte 18 is the text length behind the 13-byte key. 200 bytes of text from 19 on would end at
    // 219.
    EXPECT_FALSE(with([](auto& v) { v[5 + 13] = 200; })) << "text length past the end";
    EXPECT_FALSE(with([](auto& v) { v[0] = 42; })) << "unknown type";
    EXPECT_FALSE(decodeRequest(Bytes(good.data(), 3))) << "no type";
    // A user data request is 20 bytes long, so 19 is one short. The length check depends on the
    // type and is not a fixed 200.
    ASSERT_TRUE(buildGetUserData(m, 1, 0));
    EXPECT_FALSE(decodeRequest(Bytes(m.data.data(), 19)));
}

TEST(GameAnswers, EveryAnswerRoundTripsAndRefusesShortInput) {
    // One row per answer type: build it, check its size, decode it, then every shorter
    // prefix must fail to decode.
    struct Case {
        const char* name;
        std::size_t size;
        std::function<bool(MessageBuffer&)> build;
        std::function<bool(Bytes)> decodeAndCheck;
    };
    // The sizes include the four type bytes: take is 4 + 8 = 12, and user data is 4 + 3 * 8 + 2 =
    // 30. Negative balances and one above 32 bits show that the sign and the full width survive
    // the trip.
    const Case cases[] = {
        {"user data", 30,
         [](MessageBuffer& m) { return buildAnswer(m, UserDataAnswer{11, -22, 33, 2, 1}); },
         [](Bytes b) { UserDataAnswer a; return decode(b, a) && a.spinCount == 11 && a.medals == -22 && a.gift == 33 && a.background == 2 && a.dayNight == 1; }},
        {"drop granted", 24,
         [](MessageBuffer& m) { return buildAnswer(m, DropStartAnswer{4, 50, 9900}); },
         [](Bytes b) { DropStartAnswer a; return decode(b, a) && a.beltType == 4 && a.beltMoney == 50 && a.medals == 9900; }},
        {"credits after belt", 20,
         [](MessageBuffer& m) { return buildAnswer(m, DropFinishAnswer{123456789012LL, 7}); },
         [](Bytes b) { DropFinishAnswer a; return decode(b, a) && a.gift == 123456789012LL && a.spinCount == 7; }},
        {"spin result", 76,
         [](MessageBuffer& m) { WheelSpinAnswer a; a.wheel = {1, 2, 3, 4}; a.reel = {23, 0, 5, 17}; a.evtChgInfo = 6; a.resultScore = 500; a.spinCount = 1; return buildAnswer(m, a); },
         [](Bytes b) { WheelSpinAnswer a; return decode(b, a) && a.reel[0] == 23 && a.wheel[3] == 4 && a.evtChgInfo == 6 && a.resultScore == 500 && a.spinCount == 1; }},
        {"event", 8,
         [](MessageBuffer& m) { return buildAnswer(m, WheelEventAnswer{8, 7, 3, 2}); },
         [](Bytes b) { WheelEventAnswer a; return decode(b, a) && a.eventKind == 8 && a.previewKind == 7 && a.background == 3 && a.dayNight == 2; }},
        {"double-up result", 6,
         [](MessageBuffer& m) { return buildAnswer(m, WUPResultAnswer{4, 1}); },
         [](Bytes b) { WUPResultAnswer a; return decode(b, a) && a.cardIdx == 4 && a.result == 1; }},
        {"take", 12,
         [](MessageBuffer& m) { return buildAnswer(m, TakeAnswer{-1}); },
         [](Bytes b) { TakeAnswer a; return decode(b, a) && a.gift == -1; }},
        {"rich card", 6,
         [](MessageBuffer& m) { return buildAnswer(m, RichAnswer{3, 9}); },
         [](Bytes b) { RichAnswer a; return decode(b, a) && a.cardType == 3 && a.cardNum == 9; }},
        {"notice", 6 + 11,
         [](MessageBuffer& m) { return buildAnswer(m, NoticeAnswer{0, "Nemo;12,000"}); },
         [](Bytes b) { NoticeAnswer a; return decode(b, a) && a.kind == 0 && a.text == "Nemo;12,000"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBuffer m;
        ASSERT_TRUE(c.build(m));
        ASSERT_EQ(m.size, c.size);
        EXPECT_TRUE(c.decodeAndCheck(m.bytes()));
        // The prefixes run from no bytes at all to one byte short, so a decoder that misses a
        // length check for its last field is caught as well.
        for (std::size_t n = 0; n < c.size; ++n) EXPECT_FALSE(c.decodeAndCheck(Bytes(m.data.data(), n))) << "prefix " << n;
        // Another type's bytes never decode as this one.
        auto other = std::vector<std::uint8_t>(m.data.begin(), m.data.begin() + c.size);
        // Flipping one bit in the type leaves the length and all fields as they were, so the type
        // alone must cause the refusal.
        other[0] ^= 0x40;
        EXPECT_FALSE(c.decodeAndCheck(other));
    }
}

// The bytes are placed by hand instead of by buildAnswer. A wrong offset shared by builder and
// decoder would pass a round trip, but not this test.
TEST(GameAnswers, SpinResultOffsetsAndLineOrder) {
    std::vector<std::uint8_t> b(76, 0);
    auto put32 = [&](std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); };
    auto put64 = [&](std::size_t at, std::int64_t v) { std::memcpy(b.data() + at, &v, 8); };
    put32(0, WHEEL_SPIN);
    // The four wheel values lie at 4, 8, 12 and 16, and the four reel values at 20, 24, 28 and 32.
    for (int i = 0; i < 4; ++i) { put32(4 + 4 * i, 10 + i); put32(20 + 4 * i, 20 + i); }
    put32(36, 77);
    put32(40, 5);
    put32(44, -1);
    b[48] = 1;
    b[49] = 0x11;  // lower row
    b[50] = 0x22;  // centre
    b[51] = 0x33;  // upper
    put64(52, 3000);
    put64(60, 42);
    put64(68, 9);

    WheelSpinAnswer a;
    ASSERT_TRUE(decode(b, a));
    WheelResult r;
    r.wheel = {9, 9, 9, 9, 9};  // lists are replaced, not appended to
    // These two are given values beforehand because the message does not carry them: filling the
    // result must leave them alone.
    r.eventFlag = 4;
    r.cardNum = 2;
    fillWheelResult(a, r);
    // The list held five entries before, so exactly four values here show that the old ones are
    // gone.
    EXPECT_EQ(r.wheel, (std::vector<int>{10, 11, 12, 13}));
    EXPECT_EQ(r.reel, (std::vector<int>{20, 21, 22, 23}));
    EXPECT_EQ(r.cycleIdx, 77);
    EXPECT_EQ(r.evtChgOpt, 5);
    EXPECT_EQ(r.evtChgInfo, -1);
    EXPECT_EQ(r.richFlag, 1);
    // The message lists the rows lower, centre, upper; scoreLine is upper, centre, lower.
    EXPECT_EQ(r.scoreLine[2], 0x11);
    // The centre row keeps its index while the other two change places: the message's first row
    // ends up last in scoreLine.
    EXPECT_EQ(r.scoreLine[1], 0x22);
    EXPECT_EQ(r.scoreLine[0], 0x33);
    EXPECT_EQ(r.resultScore, 3000);
    // One score in the message fills both fields, so they start out equal.
    EXPECT_EQ(r.resultScoreBak, 3000);
    EXPECT_EQ(r.userGift, 42);
    EXPECT_EQ(a.spinCount, 9);
    EXPECT_EQ(r.eventFlag, 4) << "not carried by the message";
    EXPECT_EQ(r.cardNum, 2);
}

// The limit is 100 although the length byte could express up to 255. The builder and the decoder
// each have to enforce it.
TEST(GameAnswers, NoticeTextOver100BytesIsRefused) {
    MessageBuffer m;
    EXPECT_TRUE(buildAnswer(m, NoticeAnswer{0, std::string(100, 'x')}));
    EXPECT_FALSE(buildAnswer(m, NoticeAnswer{0, std::string(101, 'x')}));

    // The builder refuses such a text, so the message is put together by hand. All 107 bytes are
    // present, which means the decoder cannot be refusing it as too short.
    std::vector<std::uint8_t> raw(6 + 101, 'x');
    const std::int32_t type = SERVER_MESSAGE;
    std::memcpy(raw.data(), &type, 4);
    raw[4] = 0;
    raw[5] = 101;
    NoticeAnswer a;
    EXPECT_FALSE(decode(raw, a));
}

// Commas appear from four digits on and the minus sign is not counted as one. An empty name still
// leaves the semicolon in front of the number.
TEST(GameMessagesText, Line4TextGroupsThousands) {
    EXPECT_EQ(line4Text("Nemo", 0), "Nemo;0");
    EXPECT_EQ(line4Text("Nemo", 999), "Nemo;999");
    EXPECT_EQ(line4Text("Nemo", 1234567), "Nemo;1,234,567");
    EXPECT_EQ(line4Text("", -1234), ";-1,234");
}

// ---- framing ---------------------------------------------------------------------------

namespace {

// Counts upward from `seed` and wraps after 255, so payloadOf(3, 7) is 7, 8, 9. Different seeds
// make swapped or shifted frames show up as unequal.
std::vector<std::uint8_t> payloadOf(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> p(n);
    for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(seed + i);
    return p;
}

// Takes frames until the cutter has no complete one left. Each payload is copied out because Bytes
// is only a view and the next pop reuses the variable. A broken stream also ends the loop, and is
// counted if the caller asked for it.
std::vector<std::vector<std::uint8_t>> drain(FrameCutter& cutter, int* broken = nullptr) {
    std::vector<std::vector<std::uint8_t>> out;
    Bytes payload;
    for (;;) {
        const auto s = cutter.pop(payload);
        if (s == FrameCutter::Status::Frame) { out.emplace_back(payload.begin(), payload.end()); continue; }
        if (s == FrameCutter::Status::Broken && broken) ++*broken;
        break;
    }
    return out;
}

}  // namespace

// The length field counts the payload alone. Five bytes become 8 + 5 = 13 from the client, which
// adds a check value, and 4 + 5 = 9 from the server.
TEST(FrameCutter, FramesLayout) {
    const auto p = payloadOf(5, 1);
    const auto c = frameClient(p);
    ASSERT_EQ(c.size(), 13u);
    EXPECT_EQ(read32(c, 0), 5);
    EXPECT_EQ(read32(c, 4), NetConfig::CHECK_SUM);
    EXPECT_EQ(std::vector<std::uint8_t>(c.begin() + 8, c.end()), p);
    const auto s = frameServer(p);
    ASSERT_EQ(s.size(), 9u);
    EXPECT_EQ(read32(s, 0), 5);
    EXPECT_EQ(std::vector<std::uint8_t>(s.begin() + 4, s.end()), p);
}

TEST(FrameCutter, TwoFramesInOneReadComeOutInOrder) {
    auto bytes = frameServer(payloadOf(40, 1));
    const auto second = frameServer(payloadOf(4096, 7));  // the largest allowed
    bytes.insert(bytes.end(), second.begin(), second.end());
    FrameCutter cutter(FrameCutter::Kind::ServerFrames);
    cutter.append(bytes);
    const auto frames = drain(cutter);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], payloadOf(40, 1));
    EXPECT_EQ(frames[1], payloadOf(4096, 7));
    // Nothing may stay behind, or the next frame's length would be read from leftover bytes.
    EXPECT_EQ(cutter.buffered(), 0u);
}

// Feeding single bytes splits the stream at every possible place, inside the length and check
// fields too. An unfinished frame has to be kept and must not count as broken.
TEST(FrameCutter, OneByteDribbleKeepsTheTail) {
    for (auto kind : {FrameCutter::Kind::ServerFrames, FrameCutter::Kind::ClientFrames}) {
        auto frame = [&](const std::vector<std::uint8_t>& p) {
            return kind == FrameCutter::Kind::ClientFrames ? frameClient(p) : frameServer(p);
        };
        std::vector<std::uint8_t> stream;
        for (std::uint8_t i = 0; i < 3; ++i) {
            // Each frame differs in length and content, so a byte lost or taken twice at a
            // boundary spoils the ones after it.
            const auto f = frame(payloadOf(30 + i, i));
            stream.insert(stream.end(), f.begin(), f.end());
        }
        FrameCutter cutter(kind);
        std::vector<std::vector<std::uint8_t>> frames;
        for (std::uint8_t byte : stream) {
            cutter.append(Bytes(&byte, 1));
            for (auto& f : drain(cutter)) frames.push_back(std::move(f));
        }
        ASSERT_EQ(frames.size(), 3u);
        for (std::uint8_t i = 0; i < 3; ++i) EXPECT_EQ(frames[i], payloadOf(30 + i, i));
        EXPECT_EQ(cutter.brokenCount(), 0u);
    }
}

// After a bad length or check there is no way to tell where the next frame begins, so everything
// buffered is given up.
TEST(FrameCutter, BrokenLengthOrCheckDropsBufferedBytes) {
    struct Case {
        const char* name;
        FrameCutter::Kind kind;
        std::int32_t length;
        std::int32_t check;
    };
    const Case cases[] = {
        {"server N over 4096", FrameCutter::Kind::ServerFrames, 4097, 0},
        {"server N negative", FrameCutter::Kind::ServerFrames, -1, 0},
        {"client N over 4096", FrameCutter::Kind::ClientFrames, 5000, NetConfig::CHECK_SUM},
        {"client wrong check", FrameCutter::Kind::ClientFrames, 10, NetConfig::CHECK_SUM + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameCutter cutter(c.kind);
        // Twenty filler bytes follow the two header fields. They must be dropped along with the
        // header and not be cut as a new frame. Server frames have no check field, so for them the
        // second value is simply the start of the payload.
        std::vector<std::uint8_t> bad(8 + 20, 0xAB);
        std::memcpy(bad.data(), &c.length, 4);
        std::memcpy(bad.data() + 4, &c.check, 4);
        cutter.append(bad);
        int broken = 0;
        EXPECT_TRUE(drain(cutter, &broken).empty());
        EXPECT_EQ(broken, 1);
        EXPECT_EQ(cutter.buffered(), 0u);
        EXPECT_EQ(cutter.brokenCount(), 1u);
        // The stream starts afresh with the next bytes.
        const auto p = payloadOf(12, 3);
        // The same cutter goes on without being reset, and the good frame comes out whole.
        cutter.append(c.kind == FrameCutter::Kind::ClientFrames ? frameClient(p) : frameServer(p));
        const auto frames = drain(cutter);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], p);
    }
}

TEST(Payloads, DecompressIntoReusesTheBufferAndRejectsBadStreams) {
    MessageBuffer m;
    ASSERT_TRUE(buildAnswer(m, TakeAnswer{77}));
    std::vector<std::uint8_t> padded = Global::Compress(m.bytes());
    const std::size_t streamLen = padded.size();
    padded.resize(4096, 0);  // the queue's zero tail is ignored

    std::vector<std::uint8_t> out;
    decompressInto(padded, out);
    EXPECT_EQ(out, std::vector<std::uint8_t>(m.data.begin(), m.data.begin() + 12));
    // The second result has the same 12 bytes, so the vector already has room for it and its
    // storage must stay where it is.
    const auto* storage = out.data();
    decompressInto(padded, out);
    EXPECT_EQ(out.data(), storage) << "second call reuses the buffer";

    const std::vector<std::uint8_t> garbage(64, 0x5A);
    EXPECT_THROW(decompressInto(garbage, out), BZip2Error);
    // Half a stream gives no complete result and must raise an error instead of returning what was
    // unpacked so far.
    EXPECT_THROW(decompressInto(Bytes(padded.data(), streamLen / 2), out), BZip2Error) << "truncated";
    // More output than a message can be is refused, not grown into.
    const std::vector<std::uint8_t> big(10000, 'a');
    EXPECT_THROW(decompressInto(Global::Compress(big), out), BZip2Error);
    // No input at all is an error. That differs from an empty message, which compresses to a real
    // stream and is covered by the next test.
    EXPECT_THROW(decompressInto({}, out), BZip2Error);
}

// compressFrame does the compressing and the framing in one go, so its output must equal the two
// separate calls byte for byte. The frame, the message and the scratch are reused through all
// sizes, so remains of an earlier round would show up as a difference.
TEST(Payloads, CompressedFramesMatchTheSeparateStepsAndScratchKeepsItsBlocks) {
    BZip2Scratch scratch;
    std::vector<std::uint8_t> frame, message;
    std::size_t blocksAfterFirst = 0;
    // Every message size the link carries, a texts' worth above it, and an empty one.
    for (std::size_t size : {0u, 4u, 12u, 76u, 200u, 1000u}) {
        std::vector<std::uint8_t> m(size);
        for (std::size_t i = 0; i < size; ++i) m[i] = static_cast<std::uint8_t>(i * 7 + size);
        for (int round = 0; round < 3; ++round) {
            compressFrame(m, FrameKind::Client, frame, &scratch);
            EXPECT_EQ(frame, frameClient(Global::Compress(m))) << size;
            // The middle round passes no scratch, which must work and give the same bytes.
            compressFrame(m, FrameKind::Server, frame, round == 1 ? nullptr : &scratch);
            EXPECT_EQ(frame, frameServer(Global::Compress(m))) << size;
            // The server frame's header is cut off first, because the decompressor expects the
            // bare stream.
            decompressInto(Bytes(frame).subspan(NetConfig::SERVER_FRAME_HEADER), message, 4096, &scratch);
            EXPECT_EQ(message, m) << size;
            // The count is taken once, after the first round has both compressed and decompressed.
            // From then on the scratch may not grow, whatever the message size.
            if (blocksAfterFirst == 0) blocksAfterFirst = scratch.blocks();
            EXPECT_EQ(scratch.blocks(), blocksAfterFirst) << "later streams reuse the first ones' blocks";
        }
    }
    // If the scratch were never used, its count would stay at zero and the comparisons in the loop
    // would pass without meaning.
    EXPECT_GT(blocksAfterFirst, 0u);
    // A corrupt stream ends its decompressor cleanly: the scratch serves the next one.
    const std::vector<std::uint8_t> garbage = {'B', 'Z', 'h', '3', 0x31, 0x41, 0x59, 0x26, 0x53, 0x59, 1, 2, 3};
    // These bytes begin with the header letters of a real bzip2 stream, so decompression gets
    // under way before it fails.
    EXPECT_THROW(decompressInto(garbage, message, 4096, &scratch), BZip2Error);
    compressFrame(std::vector<std::uint8_t>{1, 2, 3}, FrameKind::Server, frame, &scratch);
    decompressInto(Bytes(frame).subspan(NetConfig::SERVER_FRAME_HEADER), message, 4096, &scratch);
    EXPECT_EQ(message, (std::vector<std::uint8_t>{1, 2, 3}));
    // The count is the same as before, so the failed stream gave its blocks back and the good one
    // after it needed no new ones.
    EXPECT_EQ(scratch.blocks(), blocksAfterFirst);
}
