// The game server as a client's bytes reach it: a real loopback connection to an
// in-process server. The first input byte picks the form of the rest:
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

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "FuzzServer.h"
#include "core/GameMessages.h"
#include "core/Global.h"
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

int connectTo(const server::HostPort& ep) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(ep.port));
    ::inet_pton(AF_INET, ep.host.c_str(), &a.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
    return fd;
}

// Sends everything, half-closes, and reads until the server closes (bounded).
void exchange(const std::string& bytes) {
    int fd = connectTo(fuzzing::FuzzServer::get().gameEndpoints().front());
    for (std::size_t at = 0; at < bytes.size();) {
        ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    char buf[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        if (::recv(fd, buf, sizeof buf, 0) <= 0) break;
    }
    ::close(fd);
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
