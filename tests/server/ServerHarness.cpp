/*
 * Runs a real server inside the test process and gives tests three ways to reach it: enciphered
 * web requests, a framed socket client, and SQL on the server's database. A Harness settles its
 * configuration, starts the server and lends it the harness clock, so a test moves time by
 * changing `now`. The web helpers need a started server, because they take its port and envelope
 * from it. On the game link, bytes go from the socket through the frame cutter into an inbox,
 * where waitFor looks for a message by type.
 */
#include "ServerHarness.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <random>

#include "core/Global.h"
#include "crypto/Envelope.h"
#include "storage/Database.h"
#include "support/PgTestCluster.h"

namespace testing_server {

// A random number plus the process id keeps test processes that run side by side from meeting in
// one folder.
TempDir::TempDir() {
    std::random_device rd;
    path = std::filesystem::temp_directory_path() / ("bw-server-test-" + std::to_string(rd()) + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
}

TempDir::~TempDir() {
    // With an error_code the removal reports failure instead of throwing, which a destructor must
    // not do; a folder that cannot be removed is left behind.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

server::ServerConfig testConfig(const std::string& dataDir) {
    server::ServerConfig c;
    c.httpHost = "127.0.0.1";
    // Port 0 lets the system pick a free port, so servers of parallel tests do not collide. The
    // number really bound is asked from the running server.
    c.httpPort = 0;
    c.gameHosts = {{"127.0.0.1", 0}, {"127.0.0.2", 0}, {"127.0.0.3", 0}};
    c.dataDir = dataDir;
    c.contentDir = sourceDir() + "/content";
    c.tablesDir = sourceDir() + "/content/tables";
    c.catalogueDir = dataDir + "/catalogue";
    c.passwordIterations = 1000;
    c.seed = 12345;
    // BRINEWICK_TEST_DATABASE=postgresql: every server of the run on a fresh database of the
    // PostgreSQL test cluster (the same tests, the other backend).
    if (const char* db = std::getenv("BRINEWICK_TEST_DATABASE"); db && std::string(db) == "postgresql") {
        // The cluster is made before the list, so it outlives the list's drops at exit.
        testing_pg::PgTestCluster::shared();
        // The lock covers both the push_back and the back() after it, so two threads building
        // configurations cannot read each other's uri.
        static std::mutex mutex;
        static std::vector<std::unique_ptr<testing_pg::PgTestDatabase>> databases;  // dropped at exit
        std::lock_guard<std::mutex> lock(mutex);
        databases.push_back(std::make_unique<testing_pg::PgTestDatabase>());
        c.database = databases.back()->uri;
    }
    return c;
}

// An empty dataDir means that no configuration was given: the whole argument is replaced by
// testConfig on the harness folder. To change single settings on that folder, pass startNow as
// false, edit `config`, then call start().
Harness::Harness(server::ServerConfig cfg, bool startNow) : dir(std::make_unique<TempDir>()) {
    config = cfg.dataDir.empty() ? testConfig(dir->path.string()) : cfg;
    if (startNow) start();
}

// Stopping here takes the server down while its data folder still exists.
Harness::~Harness() { stop(); }

// Each call builds a new Server from the current `config`, so stop() followed by start() is a
// restart on the same data. The clock lambda holds `this`, so the harness must stay where it is
// while the server runs. A failed start is recorded as a test failure and also returned.
bool Harness::start() {
    server_ = std::make_unique<server::Server>(config, [this] { return now; });
    std::string error;
    bool ok = server_->start(error);
    if (!ok) ADD_FAILURE() << "server did not start: " << error;
    return ok;
}

// A second call does nothing, so a test may stop the server before the destructor does.
void Harness::stop() {
    if (server_) server_->stop();
    server_.reset();
}

// Opens a connection of its own, so it sees what the server has committed. No rows give an empty
// string; two rows of two columns give "a|b;c|d".
std::string Harness::rows(const std::string& sql) {
    auto db = server::Database::open(config.resolvedDatabase());
    server::Statement& st = db->prepare(sql);
    std::string out;
    while (st.step()) {
        if (!out.empty()) out += ";";
        for (int c = 0; c < st.columnCount(); ++c) {
            if (c) out += "|";
            out += st.columnIsNull(c) ? "NULL" : st.columnText(c);
        }
    }
    st.reset();
    return out;
}

std::int64_t Harness::scalar(const std::string& sql) {
    auto db = server::Database::open(config.resolvedDatabase());
    server::Statement& st = db->prepare(sql);
    const std::int64_t v = st.step() ? st.columnInt(0) : -1;
    st.reset();
    return v;
}

void Harness::exec(const std::string& sql) {
    auto db = server::Database::open(config.resolvedDatabase());
    db->prepare(sql).exec();
}

// The body travels sealed in the form field "json", and the answer is opened with the same
// envelope. A status of 400 or more counts as no answer; postRaw is the call that shows the status
// itself.
std::optional<nlohmann::json> Harness::post(const std::string& endpoint, const nlohmann::json& body) {
    httplib::Client cli("127.0.0.1", server_->httpPort());
    httplib::Params params{{"json", server_->envelope().seal(body.dump())}};
    auto res = cli.Post(("/Brinewick/" + endpoint).c_str(), params);
    if (!res || res->status >= 400) return std::nullopt;
    auto plain = server_->envelope().open(res->body);
    if (!plain) return std::nullopt;
    // With exceptions turned off, bad JSON comes back as a discarded value instead of throwing.
    auto j = nlohmann::json::parse(*plain, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

std::optional<nlohmann::json> Harness::get(const std::string& endpoint) {
    httplib::Client cli("127.0.0.1", server_->httpPort());
    auto res = cli.Get(("/Brinewick/" + endpoint).c_str());
    if (!res || res->status >= 400) return std::nullopt;
    auto plain = server_->envelope().open(res->body);
    if (!plain) return std::nullopt;
    auto j = nlohmann::json::parse(*plain, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

// Nothing is sealed here, so the caller decides what the field holds. No response at all gives -1.
int Harness::postRaw(const std::string& endpoint, const std::string& jsonField) {
    httplib::Client cli("127.0.0.1", server_->httpPort());
    httplib::Params params{{"json", jsonField}};
    auto res = cli.Post(("/Brinewick/" + endpoint).c_str(), params);
    return res ? res->status : -1;
}

std::pair<std::int64_t, std::string> Harness::signUp(const std::string& account, const std::string& key) {
    auto joined = post("Join.php", {{"id", account}, {"pwd", "pass-" + account}, {"email", account + "@example.com"}});
    EXPECT_TRUE(joined && (*joined)["code"] == "S0") << account;
    auto login = post("Login.php", {{"id", account}, {"pwd", "pass-" + account}});
    EXPECT_TRUE(login && (*login)["code"] == "S0");
    std::int64_t id = std::stoll((*login)["uniqid"].get<std::string>());
    std::string loginKey = key.empty() ? "K" + account + "0000000" : key;
    auto info = post("GetUserInfo.php",
                     {{"uid", id}, {"loginkey", loginKey}, {"market", "google"}, {"grant", (*login)["grant"]}});
    EXPECT_TRUE(info && (*info)["code"] == "S0");
    return {id, loginKey};
}

GameClient::GameClient(const std::string& host, int port, const std::string& from) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Binding before connecting makes the server see `from` as the peer address. The local port
    // stays 0, so the system picks one.
    if (!from.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd_);
        // A failed connection leaves -1, which connected() reports and sendRaw and readSome
        // refuse.
        fd_ = -1;
    }
}

GameClient::~GameClient() { close(); }

void GameClient::close() {
    if (fd_ >= 0) ::close(fd_);
    // The destructor closes again; -1 keeps it from closing a descriptor number that may by then
    // belong to something else.
    fd_ = -1;
}

// MSG_NOSIGNAL turns a write to a connection the server has closed into an error instead of a
// SIGPIPE that would end the test process. A short send counts as failure.
bool GameClient::sendRaw(const std::vector<std::uint8_t>& bytes) {
    return fd_ >= 0 && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

bool GameClient::sendMessage(const GameMessages::MessageBuffer& message) {
    auto compressed = Global::Compress(message.bytes());
    return sendRaw(GameMessages::frameClient(compressed));
}

bool GameClient::getUserData(std::int64_t id, int room) {
    GameMessages::MessageBuffer m;
    GameMessages::buildGetUserData(m, id, static_cast<std::uint8_t>(room));
    return sendMessage(m);
}

bool GameClient::keyed(std::int32_t type, const std::string& key) {
    GameMessages::MessageBuffer m;
    GameMessages::buildKeyedRequest(m, type, key);
    return sendMessage(m);
}

bool GameClient::wup(const std::string& key, int call) {
    GameMessages::MessageBuffer m;
    GameMessages::buildWUPBigSmall(m, key, static_cast<std::uint8_t>(call));
    return sendMessage(m);
}

// False means the connection is over; true also covers a wait in which nothing arrived, so callers
// keep their own deadline.
bool GameClient::readSome(int timeoutMs) {
    if (fd_ < 0 || eof_) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return true;
    std::uint8_t buf[4096];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    // 0 is the peer's orderly close; a receive error is treated as the same end.
    if (n <= 0) {
        eof_ = true;
        return false;
    }
    cutter_.append(GameMessages::Bytes(buf, static_cast<std::size_t>(n)));
    GameMessages::Bytes payload;
    // One read can bring several frames or a piece of one, so frames are taken until the cutter
    // has no whole one left.
    while (cutter_.pop(payload) == GameMessages::FrameCutter::Status::Frame)
        inbox_.push_back(Global::Decompress(payload));
    return true;
}

// The inbox is searched before the socket, so a message that came along with an earlier one is
// found at once. A match removes everything before it too: with A, B queued, waiting for B loses
// A, so wait in order of arrival.
std::optional<std::vector<std::uint8_t>> GameClient::waitFor(std::int32_t type, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (auto it = inbox_.begin(); it != inbox_.end(); ++it) {
            auto t = GameMessages::peekType(*it);
            if (t && *t == type) {
                auto msg = *it;
                inbox_.erase(inbox_.begin(), it + 1);  // earlier messages are skipped
                return msg;
            }
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return std::nullopt;
        // Waits in slices of at most 100 ms, then searches the inbox and checks the deadline
        // again.
        if (!readSome(static_cast<int>(std::min<long long>(left, 100)))) {
            if (eof_) {
                // Drain what arrived before the close.
                for (auto it = inbox_.begin(); it != inbox_.end(); ++it) {
                    auto t = GameMessages::peekType(*it);
                    if (t && *t == type) {
                        auto msg = *it;
                        inbox_.erase(inbox_.begin(), it + 1);
                        return msg;
                    }
                }
                return std::nullopt;
            }
        }
    }
}

// The end of the stream shows only after pending bytes are read, so this keeps reading. Messages
// met on the way stay in the inbox for waitFor.
bool GameClient::waitClosed(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!eof_ && std::chrono::steady_clock::now() < deadline) readSome(50);
    return eof_;
}

}  // namespace testing_server
