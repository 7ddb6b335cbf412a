#pragma once
// In-process server on ephemeral loopback ports with a temporary data folder, plus small
// clients for the enciphered web API and the framed game link.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Server.h"
#include "core/GameMessages.h"

namespace testing_server {

inline std::string sourceDir() { return BRINEWICK_SOURCE_DIR; }

struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
};

server::ServerConfig testConfig(const std::string& dataDir);

class Harness {
public:
    explicit Harness(server::ServerConfig config = {}, bool start = true);
    ~Harness();

    bool start();
    void stop();

    // POSTs one enciphered request; nullopt on a transport error or an unreadable answer.
    std::optional<nlohmann::json> post(const std::string& endpoint, const nlohmann::json& body);
    // GET of an endpoint without a body, answer deciphered; nullopt as for post().
    std::optional<nlohmann::json> get(const std::string& endpoint);
    // Raw form POST (for malformed envelopes): returns the HTTP status.
    int postRaw(const std::string& endpoint, const std::string& jsonField);

    // Join + Login + GetUserInfo; returns (id, loginkey).
    std::pair<std::int64_t, std::string> signUp(const std::string& account, const std::string& key = "");

    server::Server& srv() { return *server_; }

    // Reads and writes of the server's database, whichever backend it is on.
    // Each row of `sql` as "a|b|c" (NULL for none), rows joined by ";".
    std::string rows(const std::string& sql);
    // The first column of the first row as a number; -1 when there is no row.
    std::int64_t scalar(const std::string& sql);
    void exec(const std::string& sql);
    std::unique_ptr<TempDir> dir;
    server::ServerConfig config;
    std::int64_t now = 1790000000;  // injected clock, unix seconds

private:
    std::unique_ptr<server::Server> server_;
};

// A game-link client over a real loopback socket.
class GameClient {
public:
    // `from`: the local address to connect from (another loopback address plays another host).
    GameClient(const std::string& host, int port, const std::string& from = "");
    ~GameClient();
    bool connected() const { return fd_ >= 0; }

    bool sendMessage(const GameMessages::MessageBuffer& message);
    bool sendRaw(const std::vector<std::uint8_t>& bytes);
    bool getUserData(std::int64_t id, int room);
    bool keyed(std::int32_t type, const std::string& key);
    bool wup(const std::string& key, int call);

    // Next message of `type` (others are skipped; pings too), within the deadline; nothing
    // once the server closes the connection. The default deadline only bounds a server that
    // stopped answering: a loaded machine may take seconds, and a passing wait ends early.
    std::optional<std::vector<std::uint8_t>> waitFor(std::int32_t type, int timeoutMs = 10000);
    // True once the server has closed the connection (within the deadline).
    bool waitClosed(int timeoutMs = 10000);
    void close();

private:
    bool readSome(int timeoutMs);
    int fd_ = -1;
    bool eof_ = false;
    GameMessages::FrameCutter cutter_{GameMessages::FrameCutter::Kind::ServerFrames};
    std::vector<std::vector<std::uint8_t>> inbox_;
};

}  // namespace testing_server
