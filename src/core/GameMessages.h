#pragma once
// Wire codec of the game-server link, used by the client and the reference server.
//
// A message is a little-endian int32 type followed by fixed-position fields; texts are
// UTF-8. Builders write into a fixed MessageBuffer (no heap use) and refuse input that
// would not fit. Decoders check the size for the type first and never read past the end.
// Framing: a client frame is int32 N, int32 CHECK_SUM, N payload bytes; a server frame is
// int32 N, N payload bytes. Payloads are BZip2 streams (Global::Compress on the way out,
// decompressInto on the way in).
// Everything here is pure and thread-agnostic; no sockets.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/NetConfig.h"

struct WheelResult;
class BZip2Scratch;

namespace GameMessages {

// Message types (first int32 of every message, both directions).
enum Type : std::int32_t {
    PING = 1,
    GET_USERDATA = 2,
    MEDAL_DROP_START = 3,
    MEDAL_DROP_FINISH = 4,
    WHEEL_SPIN = 5,
    WHEEL_EVENT = 6,
    WUP = 7,
    TAKE = 8,
    RICH = 9,
    SERVER_MESSAGE = 1000,
    ERROR_MESSAGE = 1001,
};

using Bytes = std::span<const std::uint8_t>;

// Fixed-capacity, zero-initialised buffer for one uncompressed message.
struct MessageBuffer {
    std::array<std::uint8_t, NetConfig::MAX_MESSAGE_SIZE> data{};
    std::size_t size = 0;
    Bytes bytes() const { return {data.data(), size}; }
    void clear() { data.fill(0); size = 0; }
};

// The int32 type at offset 0, or nothing when fewer than 4 bytes.
std::optional<std::int32_t> peekType(Bytes message);

// ---- Client requests -------------------------------------------------------------------

// Keyed requests: 200 bytes; byte 4 = L (UTF-8 length of the login key), key at 5..4+L,
// request fields at 5+L. All builders return false (and leave out.size 0) when the key or
// text cannot fit.
bool buildClientPing(MessageBuffer& out);                                          // 10 bytes
bool buildGetUserData(MessageBuffer& out, std::int64_t uniqId, std::uint8_t coinDropType);  // 20 bytes
bool buildKeyedRequest(MessageBuffer& out, std::int32_t type, std::string_view loginKey);  // 3,4,5,8,9
bool buildWUPBigSmall(MessageBuffer& out, std::string_view loginKey, std::uint8_t bigOrSmall);  // 7
bool buildLine4Message(MessageBuffer& out, std::string_view loginKey, std::string_view text);  // 1000

// The text of a line-4 broadcast: nickname ";" score with thousands separators.
std::string line4Text(std::string_view nickName, std::int64_t score);

// A request as the server reads it. Fields not carried by the type stay at their defaults.
struct ClientRequest {
    std::int32_t type = 0;
    std::string loginKey;        // keyed requests
    std::int64_t uniqId = 0;     // GET_USERDATA
    std::uint8_t coinDropType = 0;  // GET_USERDATA
    std::uint8_t bigOrSmall = 0;    // WUP: 1 big, 2 small
    std::string text;            // SERVER_MESSAGE
};

// Nothing on an unknown type, a size below the request's size, or a key/text running past
// the end of the message.
std::optional<ClientRequest> decodeRequest(Bytes message);

// ---- Server answers --------------------------------------------------------------------

struct UserDataAnswer {       // type 2, 30 bytes
    std::int64_t spinCount = 0;
    std::int64_t medals = 0;
    std::int64_t gift = 0;
    std::uint8_t background = 0;  // Global::BACK_GROUND
    std::uint8_t dayNight = 0;    // Global::DAY_NIGHT
};
struct DropStartAnswer {      // type 3, 24 bytes
    std::int32_t beltType = 0;    // Global::BELT_INDEX
    std::int64_t beltMoney = 0;
    std::int64_t medals = 0;      // after the drop
};
struct DropFinishAnswer {     // type 4, 20 bytes
    std::int64_t gift = 0;
    std::int64_t spinCount = 0;
};
struct WheelSpinAnswer {      // type 5, 76 bytes
    std::array<std::int32_t, 4> wheel{};
    std::array<std::int32_t, 4> reel{};
    std::int32_t cycleIdx = 0;
    std::int32_t evtChgOpt = 0;
    std::int32_t evtChgInfo = -1;
    std::uint8_t richFlag = 0;
    std::array<std::uint8_t, 3> lines{};  // wire order: lower, centre, upper (bytes 49, 50, 51)
    std::int64_t resultScore = 0;
    std::int64_t userGift = 0;
    std::int64_t spinCount = 0;
};
struct WheelEventAnswer {     // type 6, 8 bytes
    std::uint8_t eventKind = 0;   // Global::EVENT_FLAG
    std::uint8_t previewKind = 0;
    std::uint8_t background = 0;
    std::uint8_t dayNight = 0;
};
struct WUPResultAnswer {      // type 7, 6 bytes
    std::uint8_t cardIdx = 0;
    std::uint8_t result = 0;
};
struct TakeAnswer {           // type 8, 12 bytes
    std::int64_t gift = 0;        // G-Coin total after the take
};
struct RichAnswer {           // type 9, 6 bytes
    std::uint8_t cardType = 0;
    std::uint8_t cardNum = 0;
};
struct NoticeAnswer {         // type 1000, 6 + T bytes
    std::uint8_t kind = 0;        // Global::SERVER_MESSAGE
    std::string text;             // at most MAX_NOTICE_TEXT bytes
};

// Builders (server side). Ping and same-user answers are the bare 4-byte type.
bool buildPing(MessageBuffer& out);
bool buildSameUser(MessageBuffer& out);
bool buildAnswer(MessageBuffer& out, const UserDataAnswer& a);
bool buildAnswer(MessageBuffer& out, const DropStartAnswer& a);
bool buildAnswer(MessageBuffer& out, const DropFinishAnswer& a);
bool buildAnswer(MessageBuffer& out, const WheelSpinAnswer& a);
bool buildAnswer(MessageBuffer& out, const WheelEventAnswer& a);
bool buildAnswer(MessageBuffer& out, const WUPResultAnswer& a);
bool buildAnswer(MessageBuffer& out, const TakeAnswer& a);
bool buildAnswer(MessageBuffer& out, const RichAnswer& a);
bool buildAnswer(MessageBuffer& out, const NoticeAnswer& a);  // false when text > 100 bytes

// Decoders (client side): false when the message is not of that type or too short for it.
bool decode(Bytes message, UserDataAnswer& out);
bool decode(Bytes message, DropStartAnswer& out);
bool decode(Bytes message, DropFinishAnswer& out);
bool decode(Bytes message, WheelSpinAnswer& out);
bool decode(Bytes message, WheelEventAnswer& out);
bool decode(Bytes message, WUPResultAnswer& out);
bool decode(Bytes message, TakeAnswer& out);
bool decode(Bytes message, RichAnswer& out);
bool decode(Bytes message, NoticeAnswer& out);  // also false when T > 100 or past the end

// Copies a spin answer into the wheel's record: wheel and reel lists are replaced, the
// line bytes are reversed into scoreLine, the amount goes to resultScore and resultScoreBak.
// eventFlag, cardType and cardNum are left alone.
void fillWheelResult(const WheelSpinAnswer& a, WheelResult& out);

// ---- Payloads --------------------------------------------------------------------------

// Decompresses the one BZip2 stream at the start of `compressed` into `out`, reusing its
// capacity (no allocation once it has grown). Bytes after the stream's end are ignored.
// Throws BZip2Error on a corrupt or truncated stream, or output above `maxOutput` bytes.
// With a scratch, the decompressor's tables come from it instead of the heap.
void decompressInto(Bytes compressed, std::vector<std::uint8_t>& out,
                    std::size_t maxOutput = NetConfig::NET_RECVBUFFERSIZE, BZip2Scratch* scratch = nullptr);

// Compresses `message` as Global::Compress does (block size 3) straight into a frame of
// `kind` in `out` (replaced; its capacity is reused), with the compressor's tables from
// `scratch` when given. Throws BZip2Error when libbz2 fails.
enum class FrameKind { Client, Server };
void compressFrame(Bytes message, FrameKind kind, std::vector<std::uint8_t>& out, BZip2Scratch* scratch = nullptr);

// ---- Framing ---------------------------------------------------------------------------

// Frame a compressed payload. The vector form reuses `out` (cleared first).
void frameClient(Bytes payload, std::vector<std::uint8_t>& out);
void frameServer(Bytes payload, std::vector<std::uint8_t>& out);
std::vector<std::uint8_t> frameClient(Bytes payload);
std::vector<std::uint8_t> frameServer(Bytes payload);

// Cuts frames out of a byte stream read in pieces of any size. Unfinished frames stay
// buffered across appends. A length below 0 or above MAX_FRAME_PAYLOAD, or (client frames)
// a wrong CHECK_SUM, means the stream is broken: every buffered byte is dropped and pop()
// reports Broken once; later appends start afresh. Not thread-safe; one per stream.
class FrameCutter {
public:
    enum class Kind { ServerFrames, ClientFrames };
    enum class Status { Frame, NeedMore, Broken };

    explicit FrameCutter(Kind kind) : m_kind(kind) {}

    void append(Bytes bytes);
    // On Frame, `payload` views the next frame's bytes inside the cutter; the view is valid
    // until the next append() or pop().
    Status pop(Bytes& payload);

    std::size_t buffered() const { return m_buffer.size() - m_read; }
    std::size_t brokenCount() const { return m_broken; }
    void reset();

private:
    Kind m_kind;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_read = 0;
    std::size_t m_broken = 0;
};

}  // namespace GameMessages
