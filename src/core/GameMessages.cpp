/*
 * Turns game messages into bytes and back, and packs them for a byte stream. Builders zero a
 * MessageBuffer, write the type and then fields at fixed offsets; the decoders read the same
 * offsets, so a layout change must be made on both sides together. For sending, compressFrame
 * packs a built message straight into a length-prefixed frame. On arrival FrameCutter yields a
 * payload, decompressInto unpacks it, and decodeRequest or decode reads the fields. The free
 * functions keep no state of their own; a FrameCutter holds the unread bytes of one stream between
 * calls.
 */
#include "core/GameMessages.h"

#include <bzlib.h>

#include <algorithm>
#include <cstring>

#include "core/BZip2Error.h"
#include "core/BZip2Scratch.h"
#include "core/Global.h"
#include "core/WheelResult.h"

namespace GameMessages {

namespace {

using NetConfig::KEYED_REQUEST_SIZE;

// Writes the low byte first whatever the host's byte order. Going through unsigned keeps the
// shifts well defined for negative values. 1000 (0x3E8) becomes E8 03 00 00.
void put32(std::uint8_t* p, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}
void put64(std::uint8_t* p, std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}
// Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more cannot overflow
// an int. FF FF FF FF reads as -1. The caller must have checked that four bytes exist.
std::int32_t get32(const std::uint8_t* p) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}
std::int64_t get64(const std::uint8_t* p) {
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return static_cast<std::int64_t>(u);
}

// Starts a message of `size` zero bytes with `type` at 0.
std::uint8_t* begin(MessageBuffer& out, std::int32_t type, std::size_t size) {
    // Zeroing first means that bytes no field covers, such as the tail of a keyed request, carry
    // nothing over from the message built before.
    out.data.fill(0);
    out.size = size;
    put32(out.data.data(), type);
    return out.data.data();
}

// Starts a keyed request; returns the offset of its first field, or 0 when the key plus
// `fieldBytes` would not fit in the 200 bytes.
std::size_t beginKeyed(MessageBuffer& out, std::int32_t type, std::string_view key, std::size_t fieldBytes) {
    // Set before the check so that a refused request leaves an empty message, not the previous
    // one.
    out.size = 0;
    // The key length must fit the single byte at offset 4, and type, length byte, key and fields
    // must fit together. With one field byte a 194-byte key still fits (5 + 194 + 1 = 200) and 195
    // is refused. Success returns at least 5, which leaves 0 free to mean refusal.
    if (key.size() > 255 || 5 + key.size() + fieldBytes > KEYED_REQUEST_SIZE) return 0;
    std::uint8_t* p = begin(out, type, KEYED_REQUEST_SIZE);
    p[4] = static_cast<std::uint8_t>(key.size());
    std::memcpy(p + 5, key.data(), key.size());
    return 5 + key.size();
}

// Checks type and minimum size of an answer.
bool fits(Bytes m, std::int32_t type, std::size_t size) {
    // The size test comes first because get32 reads four bytes unchecked. Longer messages pass and
    // their extra bytes are ignored.
    return m.size() >= size && get32(m.data()) == type;
}

}  // namespace

std::optional<std::int32_t> peekType(Bytes message) {
    if (message.size() < 4) return std::nullopt;
    return get32(message.data());
}

// ---- Client requests -------------------------------------------------------------------

bool buildClientPing(MessageBuffer& out) {
    begin(out, PING, NetConfig::PING_REQUEST_SIZE);
    return true;
}

bool buildGetUserData(MessageBuffer& out, std::int64_t uniqId, std::uint8_t coinDropType) {
    std::uint8_t* p = begin(out, GET_USERDATA, NetConfig::USERDATA_REQUEST_SIZE);
    put64(p + 4, uniqId);
    p[12] = coinDropType;
    return true;
}

// The type is written as given; with no fields after the key, only whether the offset is nonzero
// matters.
bool buildKeyedRequest(MessageBuffer& out, std::int32_t type, std::string_view loginKey) {
    return beginKeyed(out, type, loginKey, 0) != 0;
}

bool buildWUPBigSmall(MessageBuffer& out, std::string_view loginKey, std::uint8_t bigOrSmall) {
    // Reserving the field byte in the size check keeps data[at] below inside the request.
    const std::size_t at = beginKeyed(out, WUP, loginKey, 1);
    if (at == 0) return false;
    out.data[at] = bigOrSmall;
    return true;
}

bool buildLine4Message(MessageBuffer& out, std::string_view loginKey, std::string_view text) {
    // The text length travels in one byte. Key and text also share the 200 bytes: a 20-byte key
    // leaves room for 174 bytes of text (5 + 20 + 1 + 174).
    if (text.size() > 255) { out.size = 0; return false; }
    const std::size_t at = beginKeyed(out, SERVER_MESSAGE, loginKey, 1 + text.size());
    if (at == 0) return false;
    out.data[at] = static_cast<std::uint8_t>(text.size());
    std::memcpy(out.data.data() + at + 1, text.data(), text.size());
    return true;
}

std::string line4Text(std::string_view nickName, std::int64_t score) {
    std::string text(nickName);
    text.push_back(';');
    text += Global::formatN0(score);
    return text;
}

// PING and GET_USERDATA have their own sizes and return from the switch, while the keyed types
// break out of it to share the key parsing below. WHEEL_EVENT and ERROR_MESSAGE have no request
// form, so they land in the default.
std::optional<ClientRequest> decodeRequest(Bytes m) {
    const auto type = peekType(m);
    if (!type) return std::nullopt;
    ClientRequest r;
    r.type = *type;
    switch (*type) {
        case PING:
            if (m.size() < NetConfig::PING_REQUEST_SIZE) return std::nullopt;
            return r;
        case GET_USERDATA:
            if (m.size() < NetConfig::USERDATA_REQUEST_SIZE) return std::nullopt;
            r.uniqId = get64(m.data() + 4);
            r.coinDropType = m[12];
            return r;
        case MEDAL_DROP_START: case MEDAL_DROP_FINISH: case WHEEL_SPIN:
        case WUP: case TAKE: case RICH: case SERVER_MESSAGE:
            break;
        default:
            return std::nullopt;
    }
    if (m.size() < KEYED_REQUEST_SIZE) return std::nullopt;
    const std::size_t keyLen = m[4];
    std::size_t at = 5 + keyLen;
    // WUP has a choice byte after the key and SERVER_MESSAGE a text length, so that byte is
    // counted before it is read. In a 200-byte message a key length of 195 gives `at` = 200, which
    // passes for TAKE but is refused for WUP.
    const std::size_t fieldBytes = (*type == WUP || *type == SERVER_MESSAGE) ? 1 : 0;
    if (at + fieldBytes > m.size()) return std::nullopt;
    r.loginKey.assign(reinterpret_cast<const char*>(m.data() + 5), keyLen);
    if (*type == WUP) r.bigOrSmall = m[at];
    if (*type == SERVER_MESSAGE) {
        // The increment leaves `at` on the first text byte for the bounds check and the copy.
        const std::size_t textLen = m[at++];
        if (at + textLen > m.size()) return std::nullopt;
        r.text.assign(reinterpret_cast<const char*>(m.data() + at), textLen);
    }
    return r;
}

// ---- Server answers --------------------------------------------------------------------

bool buildPing(MessageBuffer& out) { begin(out, PING, 4); return true; }
bool buildSameUser(MessageBuffer& out) { begin(out, ERROR_MESSAGE, 4); return true; }

bool buildAnswer(MessageBuffer& out, const UserDataAnswer& a) {
    std::uint8_t* p = begin(out, GET_USERDATA, 30);
    // The 64-bit fields sit at unaligned offsets, which works because put64 writes single bytes.
    put64(p + 4, a.spinCount);
    put64(p + 12, a.medals);
    put64(p + 20, a.gift);
    p[28] = a.background;
    p[29] = a.dayNight;
    return true;
}

bool buildAnswer(MessageBuffer& out, const DropStartAnswer& a) {
    std::uint8_t* p = begin(out, MEDAL_DROP_START, 24);
    put32(p + 4, a.beltType);
    put64(p + 8, a.beltMoney);
    put64(p + 16, a.medals);
    return true;
}

bool buildAnswer(MessageBuffer& out, const DropFinishAnswer& a) {
    std::uint8_t* p = begin(out, MEDAL_DROP_FINISH, 20);
    // Gift comes before spinCount here, the reverse of their order in the GET_USERDATA answer.
    put64(p + 4, a.gift);
    put64(p + 12, a.spinCount);
    return true;
}

bool buildAnswer(MessageBuffer& out, const WheelSpinAnswer& a) {
    std::uint8_t* p = begin(out, WHEEL_SPIN, 76);
    // The loop interleaves the writes but not the bytes: wheel ends with its last value at 16 and
    // reel starts at 20.
    for (int i = 0; i < 4; ++i) {
        put32(p + 4 + 4 * i, a.wheel[i]);
        put32(p + 20 + 4 * i, a.reel[i]);
    }
    put32(p + 36, a.cycleIdx);
    put32(p + 40, a.evtChgOpt);
    put32(p + 44, a.evtChgInfo);
    // Four single bytes fill 48 to 51, so the 64-bit amounts start at 52 and the last one ends at
    // 76, the message size.
    p[48] = a.richFlag;
    p[49] = a.lines[0];
    p[50] = a.lines[1];
    p[51] = a.lines[2];
    put64(p + 52, a.resultScore);
    put64(p + 60, a.userGift);
    put64(p + 68, a.spinCount);
    return true;
}

bool buildAnswer(MessageBuffer& out, const WheelEventAnswer& a) {
    std::uint8_t* p = begin(out, WHEEL_EVENT, 8);
    p[4] = a.eventKind;
    p[5] = a.previewKind;
    p[6] = a.background;
    p[7] = a.dayNight;
    return true;
}

bool buildAnswer(MessageBuffer& out, const WUPResultAnswer& a) {
    std::uint8_t* p = begin(out, WUP, 6);
    p[4] = a.cardIdx;
    p[5] = a.result;
    return true;
}

bool buildAnswer(MessageBuffer& out, const TakeAnswer& a) {
    put64(begin(out, TAKE, 12) + 4, a.gift);
    return true;
}

bool buildAnswer(MessageBuffer& out, const RichAnswer& a) {
    std::uint8_t* p = begin(out, RICH, 6);
    p[4] = a.cardType;
    p[5] = a.cardNum;
    return true;
}

bool buildAnswer(MessageBuffer& out, const NoticeAnswer& a) {
    // Tested before the length is narrowed to the one byte at offset 5. This is the only answer
    // builder that can return false.
    if (a.text.size() > NetConfig::MAX_NOTICE_TEXT) { out.size = 0; return false; }
    std::uint8_t* p = begin(out, SERVER_MESSAGE, 6 + a.text.size());
    p[4] = a.kind;
    p[5] = static_cast<std::uint8_t>(a.text.size());
    std::memcpy(p + 6, a.text.data(), a.text.size());
    return true;
}

bool decode(Bytes m, UserDataAnswer& out) {
    // The check precedes any write, so a refused message leaves `out` as the caller passed it. The
    // other decode overloads keep the same rule.
    if (!fits(m, GET_USERDATA, 30)) return false;
    out.spinCount = get64(m.data() + 4);
    out.medals = get64(m.data() + 12);
    out.gift = get64(m.data() + 20);
    out.background = m[28];
    out.dayNight = m[29];
    return true;
}

bool decode(Bytes m, DropStartAnswer& out) {
    if (!fits(m, MEDAL_DROP_START, 24)) return false;
    out.beltType = get32(m.data() + 4);
    out.beltMoney = get64(m.data() + 8);
    out.medals = get64(m.data() + 16);
    return true;
}

bool decode(Bytes m, DropFinishAnswer& out) {
    if (!fits(m, MEDAL_DROP_FINISH, 20)) return false;
    out.gift = get64(m.data() + 4);
    out.spinCount = get64(m.data() + 12);
    return true;
}

bool decode(Bytes m, WheelSpinAnswer& out) {
    if (!fits(m, WHEEL_SPIN, 76)) return false;
    const std::uint8_t* p = m.data();
    for (int i = 0; i < 4; ++i) {
        out.wheel[i] = get32(p + 4 + 4 * i);
        out.reel[i] = get32(p + 20 + 4 * i);
    }
    out.cycleIdx = get32(p + 36);
    out.evtChgOpt = get32(p + 40);
    out.evtChgInfo = get32(p + 44);
    out.richFlag = p[48];
    // Kept in wire order; the reversal happens in fillWheelResult.
    out.lines = {p[49], p[50], p[51]};
    out.resultScore = get64(p + 52);
    out.userGift = get64(p + 60);
    out.spinCount = get64(p + 68);
    return true;
}

bool decode(Bytes m, WheelEventAnswer& out) {
    if (!fits(m, WHEEL_EVENT, 8)) return false;
    // Relies on the member order of WheelEventAnswer matching bytes 4 to 7. Reordering the struct
    // would swap values without a compile error; the WUP and RICH decoders depend on their structs
    // in the same way.
    out = {m[4], m[5], m[6], m[7]};
    return true;
}

bool decode(Bytes m, WUPResultAnswer& out) {
    if (!fits(m, WUP, 6)) return false;
    out = {m[4], m[5]};
    return true;
}

bool decode(Bytes m, TakeAnswer& out) {
    if (!fits(m, TAKE, 12)) return false;
    out.gift = get64(m.data() + 4);
    return true;
}

bool decode(Bytes m, RichAnswer& out) {
    if (!fits(m, RICH, 6)) return false;
    out = {m[4], m[5]};
    return true;
}

bool decode(Bytes m, NoticeAnswer& out) {
    if (!fits(m, SERVER_MESSAGE, 6)) return false;
    const std::size_t len = m[5];
    // The length byte comes from the sender, so it is held to the text limit and to the bytes
    // really present. In a 10-byte message a length of 4 passes (6 + 4 = 10) and 5 is refused.
    if (len > NetConfig::MAX_NOTICE_TEXT || 6 + len > m.size()) return false;
    out.kind = m[4];
    out.text.assign(reinterpret_cast<const char*>(m.data() + 6), len);
    return true;
}

void fillWheelResult(const WheelSpinAnswer& a, WheelResult& out) {
    out.wheel.assign(a.wheel.begin(), a.wheel.end());
    out.reel.assign(a.reel.begin(), a.reel.end());
    out.cycleIdx = a.cycleIdx;
    out.evtChgOpt = a.evtChgOpt;
    out.evtChgInfo = a.evtChgInfo;
    out.richFlag = a.richFlag;
    // Line bytes 1, 0, 2 end up in scoreLine as 2, 0, 1.
    out.scoreLine[2] = a.lines[0];
    out.scoreLine[1] = a.lines[1];
    out.scoreLine[0] = a.lines[2];
    out.resultScore = a.resultScore;
    out.resultScoreBak = a.resultScore;
    // spinCount is not copied, so a caller that needs it must take it from the answer.
    out.userGift = a.userGift;
}

// ---- Payloads --------------------------------------------------------------------------

void decompressInto(Bytes compressed, std::vector<std::uint8_t>& out, std::size_t maxOutput, BZip2Scratch* scratch) {
    bz_stream strm{};
    // Done before the init call, because libbz2 allocates through the stream's allocator fields
    // during init.
    if (scratch) scratch->bind(strm);
    if (const int rc = BZ2_bzDecompressInit(&strm, 0, 0); rc != BZ_OK) throw BZip2Error("Decompress init failed", rc);
    // Messages are small: start with the whole capacity already held, grow only if needed.
    out.resize(std::min(maxOutput, std::max<std::size_t>(out.capacity(), 256)));
    strm.next_in = const_cast<char*>(reinterpret_cast<const char*>(compressed.data()));
    // avail_in is an unsigned int, so a larger size is clamped instead of wrapping round.
    strm.avail_in = static_cast<unsigned int>(std::min<std::size_t>(compressed.size(), 0xFFFFFFFFu));
    std::size_t produced = 0;
    // Each pass offers libbz2 the free tail of `out`, which doubles when full. From 256 bytes, a
    // 700-byte message takes the sizes 256, 512 and 1024, if the cap allows.
    for (;;) {
        if (produced == out.size()) {
            if (out.size() >= maxOutput) {
                // The exception would skip the End call after the loop, so the decompressor is
                // released before each throw in here.
                BZ2_bzDecompressEnd(&strm);
                throw BZip2Error("Decompress: output above size cap", 0);
            }
            out.resize(std::min(maxOutput, out.size() * 2));
        }
        // Set again on each pass because the resize may have moved the storage.
        strm.next_out = reinterpret_cast<char*>(out.data() + produced);
        strm.avail_out = static_cast<unsigned int>(out.size() - produced);
        const int rc = BZ2_bzDecompress(&strm);
        produced = out.size() - strm.avail_out;
        if (rc == BZ_STREAM_END) break;
        // BZ_OK with no input left and output room to spare means the stream wants bytes that do
        // not exist; without this test the loop would never end. If the output is full instead,
        // another pass may still yield data.
        if (rc != BZ_OK || (strm.avail_in == 0 && strm.avail_out != 0)) {
            BZ2_bzDecompressEnd(&strm);
            throw BZip2Error(rc != BZ_OK ? "Decompress: corrupt stream" : "Decompress: truncated stream",
                             rc != BZ_OK ? rc : BZ_UNEXPECTED_EOF);
        }
    }
    BZ2_bzDecompressEnd(&strm);
    out.resize(produced);
}

void compressFrame(Bytes message, FrameKind kind, std::vector<std::uint8_t>& out, BZip2Scratch* scratch) {
    // One gibibyte plus the 1% margin stays below 2^31, so neither the unsigned int counters nor
    // the int32 length can overflow.
    if (message.size() > (1u << 30)) throw BZip2Error("Compress: input too large", 0);
    const std::size_t header = kind == FrameKind::Client ? NetConfig::CLIENT_FRAME_HEADER : NetConfig::SERVER_FRAME_HEADER;
    // Worst case of bzip2: input + 1% + 600 bytes.
    const std::size_t bound = message.size() + message.size() / 100 + 601;
    // Leaving room for the header lets bzip2 write right behind it, which saves a copy. A 200-byte
    // message gets a bound of 200 + 2 + 601 = 803 bytes.
    out.resize(header + bound);
    bz_stream strm{};
    if (scratch) scratch->bind(strm);
    if (const int rc = BZ2_bzCompressInit(&strm, 3, 0, 0); rc != BZ_OK) throw BZip2Error("Compress failed", rc);
    char empty = 0;  // libbz2 refuses a null source even for zero bytes
    strm.next_in = message.empty() ? &empty : const_cast<char*>(reinterpret_cast<const char*>(message.data()));
    strm.avail_in = static_cast<unsigned int>(message.size());
    strm.next_out = reinterpret_cast<char*>(out.data() + header);
    strm.avail_out = static_cast<unsigned int>(bound);
    // The output has room for the worst case, so one call ends the stream.
    const int rc = BZ2_bzCompress(&strm, BZ_FINISH);
    const std::size_t produced = bound - strm.avail_out;
    // Ended before rc is tested, so the failure path releases the compressor too.
    BZ2_bzCompressEnd(&strm);
    if (rc != BZ_STREAM_END) throw BZip2Error("Compress failed", rc);
    out.resize(header + produced);
    // Only now is the length known. It counts the compressed bytes without the header, as
    // FrameCutter::pop expects.
    put32(out.data(), static_cast<std::int32_t>(produced));
    if (kind == FrameKind::Client) put32(out.data() + 4, NetConfig::CHECK_SUM);
}

// ---- Framing ---------------------------------------------------------------------------

void frameClient(Bytes payload, std::vector<std::uint8_t>& out) {
    // `payload` must not view `out`, because this resize can move or cut the bytes it points at.
    out.resize(NetConfig::CLIENT_FRAME_HEADER + payload.size());
    put32(out.data(), static_cast<std::int32_t>(payload.size()));
    put32(out.data() + 4, NetConfig::CHECK_SUM);
    // An empty span may hold a null pointer, which memcpy does not accept even for zero bytes.
    if (!payload.empty()) std::memcpy(out.data() + NetConfig::CLIENT_FRAME_HEADER, payload.data(), payload.size());
}

void frameServer(Bytes payload, std::vector<std::uint8_t>& out) {
    out.resize(NetConfig::SERVER_FRAME_HEADER + payload.size());
    put32(out.data(), static_cast<std::int32_t>(payload.size()));
    if (!payload.empty()) std::memcpy(out.data() + NetConfig::SERVER_FRAME_HEADER, payload.data(), payload.size());
}

std::vector<std::uint8_t> frameClient(Bytes payload) {
    std::vector<std::uint8_t> out;
    frameClient(payload, out);
    return out;
}

std::vector<std::uint8_t> frameServer(Bytes payload) {
    std::vector<std::uint8_t> out;
    frameServer(payload, out);
    return out;
}

void FrameCutter::append(Bytes bytes) {
    // Compact before growing so the buffer stays about one frame large.
    if (m_read > 0 && (m_read == m_buffer.size() || m_read >= 4096)) {
        // A fully read buffer is emptied at any size, a partly read one only from 4096 read bytes,
        // which limits how often the unread tail is moved.
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_read));
        m_read = 0;
    }
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

FrameCutter::Status FrameCutter::pop(Bytes& payload) {
    const std::size_t header = m_kind == Kind::ClientFrames ? NetConfig::CLIENT_FRAME_HEADER
                                                            : NetConfig::SERVER_FRAME_HEADER;
    const std::size_t avail = buffered();
    const std::uint8_t* p = m_buffer.data() + m_read;
    // The length alone is enough to spot a broken stream, before the rest arrives.
    if (avail < 4) return Status::NeedMore;
    const std::int32_t n = get32(p);
    bool broken = n < 0 || n > NetConfig::MAX_FRAME_PAYLOAD;
    // The check word is tested as soon as its four bytes are in, even while the payload is still
    // arriving.
    if (!broken && m_kind == Kind::ClientFrames && avail >= 8) broken = get32(p + 4) != NetConfig::CHECK_SUM;
    if (broken) {
        // After a bad header the start of the next frame is unknown, so nothing buffered can be
        // kept.
        reset();
        ++m_broken;
        return Status::Broken;
    }
    // n is not negative here, so the cast cannot turn it into a huge size.
    if (avail < header + static_cast<std::size_t>(n)) return Status::NeedMore;
    payload = Bytes(p + header, static_cast<std::size_t>(n));
    // Only the read position moves, so the returned view stays usable. A server frame with n = 50
    // advances it by 54.
    m_read += header + static_cast<std::size_t>(n);
    return Status::Frame;
}

// Leaves m_broken alone, so brokenCount() keeps counting across resets.
void FrameCutter::reset() {
    m_buffer.clear();
    m_read = 0;
}

}  // namespace GameMessages
