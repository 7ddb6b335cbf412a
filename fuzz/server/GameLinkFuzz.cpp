// The game server as a client's bytes reach it, in process and without a socket: the bytes
// go straight into a connection's frame cutter, decoders and rules (GameServer::receive)
// with the store on a throwaway database, and the framed answers are collected from the
// connection's sink. The connection is settled as a lost link at the end, and the database
// is put back as it was before the next input. The first input byte picks the form of the rest:
//   even: the rest goes out as raw bytes (frames as the connection cuts them, or garbage), in
//         pieces of 1 to 128 bytes (the byte's upper seven bits), so frames split anywhere;
//   odd:  the rest is a script of up to 16 requests, two bytes each (kind, argument), sent as valid
//         frames under the player's current login key (or a wrong one), after the player's
//         user-data request.
// The server must never crash, every answer must be a whole frame, and no balance may go
// below zero.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "FuzzServer.h"
#include "core/BZip2Scratch.h"
#include "core/GameMessages.h"
#include "game/GameConnection.h"
#include "game/GameServer.h"
#include "storage/PlayerStore.h"

using namespace GameMessages;

namespace {

constexpr std::size_t kMaxRequests = 16;

// A script's requests come from a small set (a few thousand distinct messages), so each is
// framed once: the compressing is the client's work, not the server's.
void appendFrame(std::string& out, const MessageBuffer& m) {
    static BZip2Scratch scratch;
    static std::vector<std::uint8_t> frame;
    static std::map<std::string, std::string> framed;
    auto [it, fresh] = framed.try_emplace(std::string(reinterpret_cast<const char*>(m.data.data()), m.size));
    if (fresh) {
        compressFrame(Bytes(m.data.data(), m.size), FrameKind::Client, frame, &scratch);
        it->second.assign(frame.begin(), frame.end());
    }
    out += it->second;
}

std::string script(const std::uint8_t* data, std::size_t size, const fuzzing::FuzzPlayer& me) {
    const std::int64_t player = me.id;
    std::string out;
    MessageBuffer m;
    buildGetUserData(m, player, size ? data[0] % 5 : 0);
    appendFrame(out, m);
    static const std::int32_t keyed[] = {MEDAL_DROP_START, MEDAL_DROP_FINISH, WHEEL_SPIN, WHEEL_EVENT, TAKE, RICH};
    // Sixteen requests reach every cycle (a drop, a spin with five gamble calls and a take)
    // while keeping each input short: the store commits every request.
    for (std::size_t i = 0; i + 1 < size && i < 2 * kMaxRequests; i += 2) {
        const std::uint8_t kind = data[i], arg = data[i + 1];
        const std::string key = (arg & 0x80) ? "not-the-key" : me.key;
        m = MessageBuffer{};
        switch (kind % 5) {
            case 0: buildKeyedRequest(m, keyed[arg % 6], key); break;
            case 1: buildWUPBigSmall(m, key, arg % 4); break;
            case 2: buildClientPing(m); break;
            case 3: buildLine4Message(m, key, std::string(arg % 40, 'n')); break;
            case 4: buildGetUserData(m, (arg & 1) ? player : arg, arg % 5); break;
        }
        if (m.size) appendFrame(out, m);
    }
    return out;
}

// Feeds everything to one fresh connection in pieces of `piece` bytes, as a socket delivers
// them, checks its answers, and settles it.
void exchange(const std::string& bytes, std::size_t piece) {
    static std::uint64_t serial = 1;
    server::GameServer& game = fuzzing::FuzzServer::get().game();
    GameMessages::FrameCutter answers(GameMessages::FrameCutter::Kind::ServerFrames);
    server::GameConnection conn([&](const std::vector<std::uint8_t>& frame) { answers.append(Bytes(frame.data(), frame.size())); },
                                "127.0.0.1", 1000000000 + serial);
    ++serial;
    conn.rngSeed = std::hash<std::string>{}(bytes);  // the same input draws the same cards
    bool open = true;
    for (std::size_t at = 0; open && at < bytes.size(); at += piece) {
        try {
            open = game.receive(conn, Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at,
                                            std::min<std::size_t>(piece, bytes.size() - at)));
        } catch (const std::exception&) {
            open = false;  // a worker logs it and closes the connection
        }
    }
    conn.close();
    game.settleClosed(conn);
    Bytes frame;
    GameMessages::FrameCutter::Status status;
    while ((status = answers.pop(frame)) == GameMessages::FrameCutter::Status::Frame) {
    }
    if (status == GameMessages::FrameCutter::Status::Broken || answers.buffered() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 4096) return 0;
    fuzzing::FuzzServer::Round round;
    fuzzing::FuzzServer& fuzz = round.fuzz();
    const fuzzing::FuzzPlayer& me = fuzz.players()[0];
    if (data[0] % 2 == 0)
        exchange(std::string(reinterpret_cast<const char*>(data + 1), size - 1), 1 + (data[0] >> 1));
    else
        exchange(script(data + 1, size - 1, me), 1024);
    auto p = fuzz.get().store().get(me.id);
    if (!p || p->medal < 0 || p->gift < 0 || p->spin < 0) std::abort();
    return 0;
}

std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    // A drop cycle, a spin with gamble calls and a take, a wrong key, a notice.
    seeds.push_back(std::string("\x01", 1) + std::string("\x00\x00\x00\x01\x02\x00\x00\x02\x01\x01\x01\x02\x00\x03", 14));
    seeds.push_back(std::string("\x01", 1) + std::string("\x00\x80\x03\x10\x04\x05", 6));
    // Raw: one valid ping frame, then a frame with a broken check value.
    MessageBuffer ping;
    buildClientPing(ping);
    std::string raw("\xfe", 1);  // whole frames at a time
    appendFrame(raw, ping);
    seeds.push_back(raw);
    raw[raw.size() - 1] ^= 0x55;
    seeds.push_back(raw);
    return seeds;
}
