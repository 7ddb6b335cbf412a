#pragma once
// The whole reference server in one object: storage, rules, the game listeners and the
// HTTP listener (web API, server info, pictures, asset catalogue, games-service stand-in).
// Tests start it in-process on port 0 with a temporary data folder and read the ports back.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/ServerConfig.h"
#include "web/HttpListener.h"

namespace server {

class DatabasePool;
class TimingTrace;
class PlayerStore;
class PasswordHash;
class Envelope;
class MachineTables;
class GameRules;
class GameServer;
class WebApi;
class Catalogue;
class GamesService;
class ProcessHeartbeat;
class StoreService;
class StoreSigner;
class HttpListener;

class Server {
public:
    using Clock = std::function<std::int64_t()>;  // unix seconds

    explicit Server(ServerConfig config, Clock clock = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the database, reads the key and tables, binds every listener.
    bool start(std::string& error);
    void stop();

    int httpPort() const { return httpPort_; }
    // The web routes, also answered without a socket (HttpListener::dispatch).
    const HttpListener& http() const { return *http_; }
    const std::vector<HostPort>& gameEndpoints() const;
    std::string webUrl() const;

    PlayerStore& store();
    const Envelope& envelope() const;
    const PasswordHash& hasher() const;
    const GameRules& rules() const;
    GameServer& game();
    WebApi& api();
    const ServerConfig& config() const { return config_; }
    // The public half of the store's signing key (PEM), the clients' store-key setting.
    const std::string& storePublicKey() const;

    // Creates the reserved accounts 1..3 ("staff", "demo1", "demo2"; password as the id).
    void seedDemoAccounts();

private:
    ServerConfig config_;
    Clock clock_;
    int httpPort_ = 0;
    std::unique_ptr<TimingTrace> trace_;  // before the pool: it outlives every user
    std::unique_ptr<DatabasePool> pool_;
    std::unique_ptr<PlayerStore> store_;
    std::unique_ptr<PasswordHash> hasher_;
    std::unique_ptr<Envelope> envelope_;
    std::unique_ptr<MachineTables> tables_;
    std::unique_ptr<GameRules> rules_;
    std::unique_ptr<GameServer> game_;
    std::unique_ptr<ProcessHeartbeat> heartbeat_;
    std::unique_ptr<WebApi> api_;
    std::unique_ptr<Catalogue> catalogue_;
    std::unique_ptr<GamesService> games_;
    std::unique_ptr<StoreSigner> storeSigner_;
    std::unique_ptr<StoreService> storeService_;
    std::unique_ptr<HttpListener> http_;
};

// Keeps freed memory in the process: every message's BZip2 state is about a megabyte,
// and returning it to the system after each message costs more than the compression.
// Call once at process start.
void tuneAllocator();
// The web listener's settings of `config`.
HttpListener::Settings webListenerSettings(const ServerConfig& config);

// Folder of the machine tables when none is configured: the catalogue's table group,
// then the source content folder.
std::string defaultTablesDir(const ServerConfig& config);
// The conveyor's belt list: the packaged resource of the content folder (or the source one).
std::string defaultBeltFile(const ServerConfig& config);

}  // namespace server
