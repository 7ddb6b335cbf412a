/*
 * Builds the game server from its configuration, publishes its web routes and takes it down again.
 * The start step creates each part from the ones before it: database pool, player store, envelope
 * key, machine tables and rules, game server, heartbeat, then the web services and the HTTP
 * listener. A game request arrives as a sealed text, is opened, parsed and handed to the web API,
 * and the answer goes back sealed; pictures, the music page and the catalogue are sent plain. The
 * parts live in owning pointers of the Server, so its accessors need a successful start first.
 */
#include "Server.h"

#include <malloc.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <thread>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>
#include <random>

#include "core/InstallPaths.h"
#include "core/Log.h"
#include "crypto/Envelope.h"
#include "crypto/PasswordHash.h"
#include "crypto/StoreSigner.h"
#include "game/GameRules.h"
#include "game/GameServer.h"
#include "game/MachineTables.h"
#include "game/ProcessHeartbeat.h"
#include "storage/DatabasePool.h"
#include "storage/PlayerStore.h"
#include "storage/TimingTrace.h"
#include "storage/WriteQueue.h"
#include "web/Catalogue.h"
#include "web/FlatJson.h"
#include "web/GamesService.h"
#include "web/StoreService.h"
#include "web/WebApi.h"

#ifndef BRINEWICK_CONTENT_DIR
// Used when the build defines no folder. It is a relative path, so it then depends on the working
// directory.
#define BRINEWICK_CONTENT_DIR "content"
#endif
#ifndef BRINEWICK_SOURCE_CONTENT
#define BRINEWICK_SOURCE_CONTENT "content"
#endif

namespace server {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string contentDirOf(const ServerConfig& c) {
    return c.contentDir.empty() ? InstallPaths::contentRoot("brinewick-server", BRINEWICK_CONTENT_DIR) : c.contentDir;
}
// An explicit catalogueDir wins; otherwise the catalogue sits under whichever content folder
// contentDirOf picks, so overriding contentDir moves both.
std::string catalogueDirOf(const ServerConfig& c) {
    return c.catalogueDir.empty() ? contentDirOf(c) + "/catalogue" : c.catalogueDir;
}


void sendText(HttpResponse& res, int status, const std::string& text) {
    res.status = status;
    res.set(text, "text/plain");
}

// The whole file at `path` as the answer; false when it cannot be read.
bool sendFile(HttpResponse& res, const std::string& path, const char* type) {
    // Binary mode and stream-buffer iterators keep every byte, whitespace included. When the open
    // fails the response is left untouched, so the caller can still write its own 404.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    res.set(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), type);
    return true;
}

}  // namespace

// Picks the tables folder in three steps: the configured one, taken without a check; the
// catalogue's table folder if WheelData.txt is in it; else the source content. That one file
// stands for the whole set, so a folder holding it but lacking others is still chosen, and the
// load in start() has to report the gap.
std::string defaultTablesDir(const ServerConfig& config) {
    if (!config.tablesDir.empty()) return config.tablesDir;
    std::string fromCatalogue = catalogueDirOf(config) + "/table";
    if (fs::exists(fromCatalogue + "/WheelData.txt")) return fromCatalogue;
    return std::string(BRINEWICK_SOURCE_CONTENT) + "/tables";
}

void tuneAllocator() {
    // Blocks under 32 MiB come from the heap instead of their own mapping, so a 4 MiB request body
    // can reuse freed memory rather than cost a map and unmap each time. 32 MiB is also the
    // highest value glibc accepts on 64-bit systems. Setting either option turns off glibc's own
    // adjustment of these thresholds.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

HttpListener::Settings webListenerSettings(const ServerConfig& config) {
    HttpListener::Settings s;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into 4.
    // Likewise 2 cores give 4 threads, 8 give 8 and 64 give 16. A configured count is not clamped.
    s.threads = config.webThreads > 0 ? config.webThreads : std::clamp(cores, 4, 16);
    s.maxConnections = config.maxWebConnections;
    s.maxConnectionsPerAddress = config.maxWebConnectionsPerAddress;
    s.readDeadlineSeconds = config.webReadDeadlineSeconds;
    s.idleSeconds = config.webIdleSeconds;
    s.maxBodyBytes = 4 * 1024 * 1024;
    return s;
}

std::string defaultBeltFile(const ServerConfig& config) {
    std::string built = contentDirOf(config) + "/resources/Table/BeltList.txt";
    // A configured content folder is returned even if the belt list is missing there, so a wrong
    // setting is not hidden by the source copy. The fallback applies only to the default folder.
    if (!config.contentDir.empty() || fs::exists(built)) return built;
    return std::string(BRINEWICK_SOURCE_CONTENT) + "/resources/Table/BeltList.txt";
}

Server::Server(ServerConfig config, Clock clock) : config_(std::move(config)), clock_(std::move(clock)) {
    // A caller may pass its own clock, for instance to control time in a test; an empty one
    // becomes the system time in whole seconds since the epoch.
    if (!clock_) {
        clock_ = [] {
            return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        };
    }
}

// Also covers a start() that failed half way, since stop() checks which parts exist.
Server::~Server() { stop(); }

// These accessors dereference pointers that start() fills in one after another, so calling one
// before its part is built is undefined behaviour.
const std::vector<HostPort>& Server::gameEndpoints() const { return game_->endpoints(); }
PlayerStore& Server::store() { return *store_; }
const Envelope& Server::envelope() const { return *envelope_; }
const PasswordHash& Server::hasher() const { return *hasher_; }
const GameRules& Server::rules() const { return *rules_; }
GameServer& Server::game() { return *game_; }
WebApi& Server::api() { return *api_; }
const std::string& Server::storePublicKey() const { return storeSigner_->publicKeyPem(); }

std::string Server::webUrl() const {
    std::string host = config_.publicHost.empty() ? config_.httpHost : config_.publicHost;
    if (host == "0.0.0.0") host = "127.0.0.1";
    return "http://" + host + ":" + std::to_string(httpPort_) + "/Brinewick/";
}

// Returns false with the reason in error at the first step that fails. Parts already built stay in
// place, and possibly running, until stop() or the destructor.
bool Server::start(std::string& error) {
    try {
        const std::string dataDir = config_.resolvedDataDir();
        fs::create_directories(dataDir);
        const std::string database = config_.resolvedDatabase();
        const bool shared = config_.sharedDatabase();
        // A shared database is reached over a connection string, not a file, so there is no parent
        // folder to create.
        if (!shared) fs::create_directories(fs::path(database).parent_path());
        // SQLite: readers never wait on each other under WAL; enough connections that request
        // threads rarely queue for one (writers still queue on the pool's write lock).
        // PostgreSQL: every connection is a server process of the database; fewer do.
        std::size_t connections = config_.databaseConnections > 0 ? static_cast<std::size_t>(config_.databaseConnections)
                                                                  : (shared ? 32 : 64);
        pool_ = std::make_unique<DatabasePool>(database, connections, static_cast<std::size_t>(config_.databaseWriters));
        if (!config_.timingTrace.empty()) {
            trace_ = std::make_unique<TimingTrace>(config_.timingTrace);
            // The trace is attached before the store is built on the pool.
            pool_->setTrace(trace_.get());
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    store_ = std::make_unique<PlayerStore>(*pool_, config_.newPlayerMedals);
    if (trace_) store_->writes().startTrace();
    hasher_ = std::make_unique<PasswordHash>(config_.passwordIterations);

    auto env = Envelope::fromKeyFile(config_.resolvedKeyFile());
    if (!env) {
        error = "key resource missing or malformed: " + config_.resolvedKeyFile();
        return false;
    }
    envelope_ = std::make_unique<Envelope>(*env);

    tables_ = std::make_unique<MachineTables>();
    const std::string tablesDir = defaultTablesDir(config_);
    if (!tables_->load(tablesDir, defaultBeltFile(config_), error)) return false;
    rules_ = std::make_unique<GameRules>(*tables_, config_.rtp);

    std::uint64_t seed = config_.seed;
    // Seed 0 asks for a fresh seed on each start, mixed from the random device and the clock. Any
    // other value is passed on unchanged, so a run can be given the same seed again.
    if (seed == 0) seed = std::random_device{}() ^ static_cast<std::uint64_t>(clock_());
    game_ = std::make_unique<GameServer>(config_, *store_, *rules_, seed);
    if (!game_->start(error)) return false;
    try {
        // Comes after the game server has started, because it is built on it. The constructor
        // reports failure by throwing, which is turned into the error text here.
        heartbeat_ = std::make_unique<ProcessHeartbeat>(*store_, *game_, config_.heartbeatMs, config_.sharedDatabase(),
                                                        config_.publicHost);
    } catch (const std::exception& e) {
        error = std::string("cannot join the process list: ") + e.what();
        return false;
    }

    // The store key comes first: the purchase report checks records with its public half.
    storeSigner_ = StoreSigner::open(config_, error);
    if (!storeSigner_) return false;
    games_ = std::make_unique<GamesService>(*pool_, clock_);
    api_ = std::make_unique<WebApi>(config_, *store_, *hasher_, clock_);
    api_->setGameServer(game_.get());
    api_->setGamesService(games_.get());
    catalogue_ = std::make_unique<Catalogue>(catalogueDirOf(config_));
    // The scan runs before the listener starts, so the catalogue routes do not serve an unscanned
    // list.
    catalogue_->scan();
    storeService_ = std::make_unique<StoreService>(config_, *store_, *storeSigner_, *api_);

    http_ = std::make_unique<HttpListener>(webListenerSettings(config_));
    // Runs one endpoint and seals its answer; an endpoint that throws answers 500.
    auto answerSealed = [this](HttpResponse& res, const std::string& endpoint, const auto& run) {
        json answer;
        try {
            answer = run();
        } catch (const std::exception& e) {
            BW_LOG_ERROR("web ", endpoint, " failed: ", e.what());
            return sendText(res, 500, "internal error");
        }
        res.set(envelope_->seal(writeJson(answer)), "text/plain");
    };
    // The handlers outlive start(), so they hold answerSealed by copy; capturing that local by
    // reference would leave it dangling.
    http_->post(R"(/Brinewick/([A-Za-z0-9_]+\.php))", [this, answerSealed](const HttpRequest& req, HttpResponse& res) {
        const std::string& endpoint = req.matches[1];
        std::string fromParts;
        std::string jpeg;
        const std::string* sealed = &fromParts;  // the form's field, read where it lies
        bool isUpload = endpoint == "Upload.php";
        if (req.isMultipart()) {
            fromParts = req.file("json");
            jpeg = req.file("image");
        } else if (auto field = req.params.find("json"); field != req.params.end()) {
            sealed = &field->second;
        }
        // Unknown names are turned away before any decryption. Upload.php is tested apart because
        // it goes to upload() with the picture, not to call().
        if (!isUpload && !api_->knows(endpoint)) return sendText(res, 404, "unknown endpoint");
        auto plain = envelope_->open(*sealed);
        if (!plain) return sendText(res, 400, "request is not a sealed envelope");
        json request = readJson(*plain);
        // A text that opens correctly can still be refused: a sealed [1,2] is valid JSON but no
        // object, so it answers 400.
        if (request.is_discarded() || !request.is_object()) return sendText(res, 400, "request is not a JSON object");
        answerSealed(res, endpoint, [&] { return isUpload ? api_->upload(request, jpeg) : api_->call(endpoint, request, req.remoteAddr); });
    });
    // The few endpoints read with a GET (no body) answer the same sealed envelope.
    http_->get(R"(/Brinewick/([A-Za-z0-9_]+\.php))", [this, answerSealed](const HttpRequest& req, HttpResponse& res) {
        const std::string& endpoint = req.matches[1];
        // GET has its own list, so an endpoint known to POST is not thereby readable here.
        if (!api_->knowsGet(endpoint)) return sendText(res, 404, "unknown endpoint");
        answerSealed(res, endpoint, [&] { return api_->call(endpoint, json::object(), req.remoteAddr); });
    });
    http_->get(R"(/img/([0-9]{1,19})\.jpg)", [this](const HttpRequest& req, HttpResponse& res) {
        std::int64_t id = 0;
        try {
            // Nineteen digits can still overflow: 9223372036854775807 fits, 9999999999999999999
            // makes stoll throw and answers 404. The path is built from the parsed number, never
            // from the request's text.
            id = std::stoll(req.matches[1]);
        } catch (...) {
            return sendText(res, 404, "no picture");
        }
        if (!sendFile(res, api_->picturePath(id), "image/jpeg")) sendText(res, 404, "no picture");
    });
    // The page the settings' music credit links to.
    http_->get("/music", [](const HttpRequest&, HttpResponse& res) {
        res.set(
            "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Brinewick music</title></head>"
            "<body style=\"background:#0b2a5a;color:#fff;font-family:sans-serif;padding:2em\">"
            "<h1>Brinewick lobby music</h1><p><b>Brass Lagoon</b> (32 s loop), performed by the Brinewick Sound Team.</p>"
            "<p>Every sound of the game is synthesised from code by the game's own tools; you may listen to it "
            "wherever the game runs.</p></body></html>",
            "text/html; charset=utf-8");
    });
    // Registered ahead of the /catalogue/(.+) route, whose pattern also matches this path.
    http_->get("/catalogue/manifest.json", [this](const HttpRequest&, HttpResponse& res) {
        res.set(catalogue_->manifestJson(), "application/json");
    });
    http_->get(R"(/catalogue/(.+))", [this](const HttpRequest& req, HttpResponse& res) {
        // Only files the manifest lists: nothing outside the folder can be named.
        auto path = catalogue_->pathOf(req.matches[1]);
        // A listed file that has since gone from the disk gets the same 404 as an unlisted name.
        if (!path || !sendFile(res, *path, "application/octet-stream")) sendText(res, 404, "no such asset");
    });
    games_->install(*http_);
    storeService_->install(*http_);

    if (!http_->bind(config_.httpHost, config_.httpPort, error)) return false;
    // webUrl() reads this port, so it must be set after bind and before the base address is built.
    httpPort_ = http_->port();
    std::string base = webUrl();
    api_->setBaseUrl(base, base.substr(0, base.size() - std::string("Brinewick/").size()) + "img/");
    if (!http_->start(error)) return false;
    if (config_.seedDemo) seedDemoAccounts();
    BW_LOG_INFO("brinewick-server: web ", webUrl(), ", ", game_->endpoints().size(), " game listeners, tables ", tablesDir,
                ", database ", config_.sharedDatabase() ? "PostgreSQL (shared)" : "SQLite");
    return true;
}

// The web side stops first because its handlers call into the game server. The heartbeat, built on
// the game and the store, goes next, and the trace is finished last, once both listeners have been
// told to stop.
void Server::stop() {
    if (http_) http_->stop();
    if (game_) game_->stop();
    heartbeat_.reset();
    if (trace_ && store_) trace_->finish(store_->writes().startTrace().events());
}

void Server::seedDemoAccounts() {
    // The demo password is a setting; without one a random password is made once and kept
    // in an owner-only file of the data folder (never in the log).
    std::string password = config_.demoPassword;
    const std::string file = config_.resolvedDataDir() + "/demo-password.txt";
    if (password.empty()) {
        std::ifstream in(file);
        std::getline(in, password);
    }
    // Catches a missing or empty file, and also a configured password of one or two characters,
    // which is replaced by a generated one.
    if (password.size() < 3) {
        static const char* alphabet = "abcdefghjkmnpqrstuvwxyz23456789";
        unsigned char raw[12];
        RAND_bytes(raw, sizeof raw);
        password.clear();
        // The alphabet has 31 characters, so the remainder is always a valid index: byte 255 gives
        // 7, the letter h. Look-alikes such as l, o, 0 and 1 are left out. Change the 31 together
        // with the alphabet.
        for (unsigned char c : raw) password.push_back(alphabet[c % 31]);
        {
            std::ofstream out(file, std::ios::trunc);
            out << password << "\n";
        }
        ::chmod(file.c_str(), 0600);
        BW_LOG_INFO("demo accounts staff, demo1, demo2: password written to ", file);
    }
    static const char* accounts[] = {"staff", "demo1", "demo2"};
    // The demo accounts take the fixed ids 1 to 3, in the order of the array. The password is
    // hashed anew for each one, so every start with demo accounts pays for three hashes at the
    // configured iteration count.
    for (int id = 1; id <= 3; ++id) {
        const char* name = accounts[id - 1];
        store_->seedReserved(id, name, hasher_->hash(password), name, clock_());
    }
}

}  // namespace server
