#pragma once
// The reference server in-process on loopback for the fault tests: a data folder that
// outlives a stop, so the server can go away and come back on the same ports with the
// same players; sign-ins through its enciphered web API over HTTP, like a second device.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <nlohmann/json.hpp>

#include "Server.h"

namespace faults {

class FaultServer {
public:
    FaultServer();
    ~FaultServer();

    bool start();
    // Ends every connection and listener (in-flight cycles settle as on any lost link).
    void stop();
    server::Server& srv() { return *server_; }
    int gamePort() const { return gamePort_; }
    int httpPort() const { return httpPort_; }

    // One enciphered POST; nullopt on a transport error or an unreadable answer.
    std::optional<nlohmann::json> post(const std::string& endpoint, const nlohmann::json& body);
    // Join (first time), Login and GetUserInfo with `loginKey`; returns the player id.
    std::int64_t signIn(const std::string& account, const std::string& loginKey);

    // The packaged key resource's key and vector, as the client reads them.
    static std::pair<std::string, std::string> keyAndVector();

private:
    std::filesystem::path dir_;
    server::ServerConfig config_;
    std::unique_ptr<server::Server> server_;
    int gamePort_ = 0;
    int httpPort_ = 0;
};

}  // namespace faults
