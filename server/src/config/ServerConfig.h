#pragma once
// Every setting of the server: addresses, folders, switches. Defaults suit one machine;
// a JSON config file and then command-line flags override them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct HostPort {
    std::string host;
    int port = 0;  // 0: any free port (tests read the bound port back)
};

// A coin pack of the store: what the store sheet shows and what the web API credits.
struct StoreProduct {
    std::string id;  // an id of the "inapp" table
    std::string title;
    std::string description;
    std::string price;  // price text as the store shows it
    std::int64_t medals = 0;
};

struct ServerConfig {
    std::string httpHost = "127.0.0.1";
    int httpPort = 9090;
    // Address the client is told to use for the web API and pictures ("weburl", "imgurl");
    // empty: derived from httpHost and the bound port.
    std::string publicHost;
    std::vector<HostPort> gameHosts = {{"127.0.0.1", 7001}, {"127.0.0.2", 7001}, {"127.0.0.3", 7001}};
    std::string dataDir;        // empty: $XDG_DATA_HOME/brinewick-server or ~/.local/share/brinewick-server
    // "sqlite:DIR" (one process, DIR/brinewick.db) or a libpq URI "postgresql://..." that
    // several processes share; empty: sqlite in the data folder. Pictures stay in the data folder.
    std::string database;
    int databaseConnections = 0;  // pooled connections; 0: 64 on SQLite, 32 on PostgreSQL
    int databaseWriters = 4;      // PostgreSQL: group-commit writer connections (SQLite has one)
    // Threads serving game requests; each waits for the commit of the change it asks for, so
    // this bounds how many requests share one write batch. 0: eight per core, 32 to 128.
    int gameWorkers = 0;
    // A file the server appends its timing trace to (write batches, game requests, waits for
    // a pooled connection; see storage/TimingTrace.h); empty: no trace.
    std::string timingTrace;
    int heartbeatMs = 2000;       // how often a process tells the others it is alive
    int processLeaseSeconds = 10; // a process not heard of for this long has ended
    std::string catalogueDir;   // remote asset catalogue folder
    std::string contentDir;     // where resources/ (key, tables) live
    std::string keyFile;        // empty: <contentDir>/resources/key.txt
    std::string tablesDir;      // empty: <catalogueDir>/table, then <contentDir>/tables
    double rtp = 0.95;
    bool maintenance = false;
    std::string minVersion = "7.0";
    bool seedDemo = false;
    std::string demoPassword;   // empty: a random one kept in <data>/demo-password.txt
    std::uint64_t seed = 0;     // 0: seeded from the clock
    int passwordIterations = 120000;
    int pingIntervalMs = 2000;
    int idleTimeoutMs = 30000;
    // A game connection that has not asked for its player's data by then is closed.
    int signInTimeoutMs = 10000;
    // Game connections per client address, and in all (the latter is also held below the
    // process's descriptor limit, read at start, leaving room for the web and the database).
    int maxGameConnectionsPerAddress = 64;
    int maxGameConnections = 4096;
    // The web listener: polling threads (0: one per core, 4 to 16), connections in all (also
    // held below the descriptor limit) and per client address, the seconds a request may take
    // to arrive whole, and the seconds a kept-alive connection may stay silent.
    int webThreads = 0;
    int maxWebConnections = 1024;
    int maxWebConnectionsPerAddress = 64;
    int webReadDeadlineSeconds = 10;
    int webIdleSeconds = 5;
    std::int64_t freeCharge = 3000;     // "freecharge": medals per free charge
    std::int64_t freeAdCharge = 2000;   // "freeads": medals per rewarded advert
    std::int64_t newPlayerMedals = 10000;
    std::int64_t bigWinNotice = 100000; // wins at or above this are announced to everyone
    std::size_t maxPictureBytes = 512 * 1024;
    std::string androidUrl = "http://127.0.0.1:9090/store/brinewick";
    std::string iosUrl = "http://127.0.0.1:9090/store/brinewick";
    bool giveway = true;  // the giveaway takes entries ("giveway" of the server info)
    // Rewarded adverts: seconds an advert runs before it counts as watched, and how long after
    // it was served a watch is still accepted.
    int adSeconds = 5;
    int adWatchLimit = 600;
    // Secret that signs the advert network's watch confirmations (hex); empty: a random one
    // kept in <data>/ad-secret.key, made on first start.
    std::string adSecret;
    // Daily spin: weight of each of the ten prize segments (what each pays is fixed by the
    // segment's label). Mission reward: G-Coin per collected mission.
    std::vector<int> dailySpinOdds = {14, 14, 8, 14, 6, 2, 14, 6, 8, 14};
    std::int64_t missionReward = 1000;
    std::string storeKeyFile;   // store signing key (private, PEM); empty: <data>/store-key.pem
    std::vector<StoreProduct> storeProducts = {
        {"brinewick.ccoin.pack1", "Handful of Pearls", "10,000 C-Coin", "$0.99", 10000},
        {"brinewick.ccoin.pack2", "Pouch of Pearls", "55,000 C-Coin (+10%)", "$4.99", 55000},
        {"brinewick.ccoin.pack3", "Shell of Pearls", "120,000 C-Coin (+20%)", "$9.99", 120000},
        {"brinewick.ccoin.pack4", "Chest of Pearls", "260,000 C-Coin (+30%)", "$19.99", 260000},
        {"brinewick.ccoin.pack5", "Reef of Pearls", "700,000 C-Coin (+40%)", "$49.99", 700000},
        {"brinewick.ccoin.pack6", "Ocean of Pearls", "1,500,000 C-Coin (+50%)", "$99.99", 1500000},
    };
    int friendLimit = 50;       // friends a player may have ("E10" beyond)
    int mailMaxChars = 200;     // characters of one mail text

    std::string resolvedDataDir() const;
    // What DatabasePool opens: the SQLite file or the PostgreSQL URI.
    std::string resolvedDatabase() const;
    bool sharedDatabase() const;  // PostgreSQL: other processes may use it too
    std::string resolvedKeyFile() const;
};

// Parses flags (after the program name); fills `out` or returns an error text.
// `helpRequested`/`versionRequested` are set for --help / --version.
struct ParseResult {
    bool ok = true;
    bool help = false;
    bool version = false;
    std::string error;
    std::string command;  // "" (serve), "simulate" or "giveaway"
    std::string giveawayAction;  // "draw"
    int giveawayIndex = -1;
    long long simSpins = 1000000;
    int simRoom = 0;
    std::string simPolicy = "take";  // "take" or "gamble:K"
};

ParseResult parseArguments(const std::vector<std::string>& args, ServerConfig& out);
// Applies a JSON config file; false with `error` set on a bad file.
bool loadConfigFile(const std::string& path, ServerConfig& out, std::string& error);
std::string usageText();
// "HOST:PORT,HOST:PORT" into `out` (unchanged on an error).
bool parseHostList(const std::string& text, std::vector<HostPort>& out, std::string& error);

}  // namespace server
