/*
 * Runs the game server inside the test process on loopback, over a temporary folder that the
 * constructor makes and the destructor removes. One config serves each start: the ports begin at
 * 0, a successful start stores the ports it was given, and later starts ask for those again.
 * post() and signIn() seal and open messages with the running server's own envelope, so they need
 * a start() that succeeded with no stop() since.
 */
#include "FaultServer.h"

#include <httplib.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "crypto/Envelope.h"

namespace faults {

FaultServer::FaultServer() {
    dir_ = std::filesystem::temp_directory_path() /
           ("bw-faults-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
    config_.httpHost = "127.0.0.1";
    config_.httpPort = 0;
    config_.gameHosts = {{"127.0.0.1", 0}};
    config_.dataDir = dir_.string();
    config_.contentDir = BRINEWICK_SOURCE_DIR "/content";
    config_.tablesDir = BRINEWICK_SOURCE_DIR "/content/tables";
    config_.catalogueDir = (dir_ / "catalogue").string();
    config_.passwordIterations = 1000;
    config_.seed = 4242;
}

FaultServer::~FaultServer() {
    // The server must be down before its data folder is deleted.
    stop();
    // With an error code, remove_all reports failure instead of throwing, which would end the
    // process from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

bool FaultServer::start() {
    // A restart binds the ports the first start was given.
    config_.httpPort = httpPort_;
    config_.gameHosts = {{"127.0.0.1", gamePort_}};
    // The clock is a constant, so server time stands still, even across a restart.
    server_ = std::make_unique<server::Server>(config_, [] { return std::int64_t{1790000000}; });
    std::string error;
    if (!server_->start(error)) return false;
    httpPort_ = server_->httpPort();
    gamePort_ = server_->gameEndpoints().front().port;
    return true;
}

void FaultServer::stop() {
    // A second call finds a null pointer and does nothing, so a test may stop the server before
    // the destructor does.
    if (server_) server_->stop();
    server_.reset();
}

std::optional<nlohmann::json> FaultServer::post(const std::string& endpoint, const nlohmann::json& body) {
    httplib::Client cli("127.0.0.1", httpPort_);
    httplib::Params params{{"json", server_->envelope().seal(body.dump())}};
    auto res = cli.Post(("/Brinewick/" + endpoint).c_str(), params);
    if (!res || res->status != 200) return std::nullopt;
    auto plain = server_->envelope().open(res->body);
    if (!plain) return std::nullopt;
    // With exceptions turned off, bad JSON comes back as a discarded value.
    auto j = nlohmann::json::parse(*plain, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

std::int64_t FaultServer::signIn(const std::string& account, const std::string& loginKey) {
    const std::string pwd = "pw-" + account;
    // The result of Join is ignored because the account may exist already; Login decides. The
    // password derives from the account name, so a repeated sign-in matches.
    post("Join.php", {{"id", account}, {"pwd", pwd}, {"email", account + "@example.invalid"}});
    auto login = post("Login.php", {{"id", account}, {"pwd", pwd}});
    if (!login || (*login)["code"] != "S0") return 0;
    // The id may be a JSON string or a number. dump() would put quotes around a string, and stoll
    // would throw on them.
    const std::int64_t id = std::stoll((*login)["uniqid"].is_string() ? (*login)["uniqid"].get<std::string>()
                                                                      : (*login)["uniqid"].dump());
    auto info = post("GetUserInfo.php", {{"uid", std::to_string(id)}, {"loginkey", loginKey}, {"grant", (*login)["grant"]}});
    return info && (*info)["code"] == "S0" ? id : 0;
}

std::pair<std::string, std::string> FaultServer::keyAndVector() {
    std::ifstream in(BRINEWICK_SOURCE_DIR "/content/resources/key.txt");
    std::string line;
    std::getline(in, line);  // header
    std::getline(in, line);
    // KEY,<key>,<vector>
    const auto a = line.find(','), b = line.find(',', a + 1);
    // getline removes the newline but leaves the carriage return of a CRLF file, which would
    // otherwise end up in the vector.
    std::string iv = line.substr(b + 1);
    while (!iv.empty() && (iv.back() == '\r' || iv.back() == '\n')) iv.pop_back();
    // For "KEY,abc,xyz" the commas are at 3 and 7, so the key is the 3 characters from 4 and the
    // vector starts at 8.
    return {line.substr(a + 1, b - a - 1), iv};
}

}  // namespace faults
