// The game server as a client's bytes reach it, in process: the bytes go straight into a
// connection's frame cutter, decoders and rules (GameServer::receive) with the store on a
// throwaway database; the answers go to one end of a socket pair that is drained after each
// input, and the connection is settled as a lost link at the end. No network round trip, so
// thousands of inputs a second. The first input byte picks the form of the rest:
//   even: the rest goes out as raw bytes (frames as the connection cuts them, or garbage);
//   odd:  the rest is a script of requests, two bytes each (kind, argument), sent as valid
//         frames under the player's current login key (or a wrong one), after the player's
//         user-data request.
// The server must never crash, and no balance may go below zero.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "FuzzServer.h"
#include "core/GameMessages.h"
#include "core/Global.h"
#include "game/GameConnection.h"
#include "game/GameServer.h"
#include "storage/PlayerStore.h"

using namespace GameMessages;

namespace {

constexpr const char* kKey = "fuzzkey-0123456789";

struct Player {
    std::int64_t id = 0;
    int uses = 0;
};

// A fresh player every few hundred inputs, so drops and spins keep having medals to spend.
std::int64_t currentPlayer(server::Server& srv) {
    static Player p;
    static int serial = 0;
    if (p.id == 0 || ++p.uses > 300) {
        auto id = srv.store().createAccount("fuzz" + std::to_string(::getpid()) + "_" + std::to_string(serial++),
                                            "x", "fuzz@example.invalid", 1790000000);
        if (!id) std::abort();
        srv.store().setLoginKey(*id, kKey, "127.0.0.1");
        p = Player{*id, 0};
    }
    return p.id;
}

void appendFrame(std::string& out, const MessageBuffer& m) {
    auto frame = frameClient(Global::Compress(Bytes(m.data.data(), m.size)));
    out.append(frame.begin(), frame.end());
}

std::string script(const std::uint8_t* data, std::size_t size, std::int64_t player) {
    std::string out;
    MessageBuffer m;
    buildGetUserData(m, player, size ? data[0] % 5 : 0);
    appendFrame(out, m);
    static const std::int32_t keyed[] = {MEDAL_DROP_START, MEDAL_DROP_FINISH, WHEEL_SPIN, WHEEL_EVENT, TAKE, RICH};
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const std::uint8_t kind = data[i], arg = data[i + 1];
        const std::string key = (arg & 0x80) ? "not-the-key" : kKey;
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

// Feeds everything to one fresh connection, drains its answers, and settles it.
void exchange(const std::string& bytes) {
    static std::uint64_t serial = 1;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
    int big = 1 << 20;
    ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    server::GameServer& game = fuzzing::FuzzServer::get().game();
    {
        server::GameConnection conn(pair[0], "127.0.0.1", "fuzz", 1000000000 + serial++);
        conn.rngSeed = serial;
        // In pieces, as a socket delivers them.
        bool open = true;
        for (std::size_t at = 0; open && at < bytes.size(); at += 1024) {
            try {
                open = game.receive(conn, GameMessages::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at,
                                                              std::min<std::size_t>(1024, bytes.size() - at)));
            } catch (const std::exception&) {
                open = false;  // a worker logs it and closes the connection
            }
            char buf[65536];
            while (::recv(pair[1], buf, sizeof buf, MSG_DONTWAIT) > 0) {
            }
        }
        conn.close();
        game.settleClosed(conn);
    }  // the connection closes its end
    ::close(pair[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        Log::setLevel(Log::Level::Off);
        return true;
    }();
    (void)quiet;
    if (size == 0 || size > 4096) return 0;
    server::Server& srv = fuzzing::FuzzServer::get();
    const std::int64_t player = currentPlayer(srv);
    if (data[0] % 2 == 0)
        exchange(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    else
        exchange(script(data + 1, size - 1, player));
    auto p = srv.store().get(player);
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
    std::string raw("\x00", 1);
    appendFrame(raw, ping);
    seeds.push_back(raw);
    raw[raw.size() - 1] ^= 0x55;
    seeds.push_back(raw);
    return seeds;
}
