#pragma once
// Mail between players: the mailbox list, reading one message (which marks it read), deleting
// one's own messages, and sending a text to a player named by nickname.

#include <memory>
#include <optional>
#include <string>

#include "lobby/LobbyFeature.h"

namespace server {

class MailFeature : public LobbyFeature {
public:
    explicit MailFeature(LobbyContext& context) : ctx_(context) {}
    std::vector<Route> routes() override;

    static constexpr std::size_t kMaxListed = 200;     // newest messages in one list
    static constexpr std::size_t kMaxDeleteIds = 100;  // ids in one delete

private:
    nlohmann::json list(const nlohmann::json& req);
    nlohmann::json read(const nlohmann::json& req);
    nlohmann::json erase(const nlohmann::json& req);
    nlohmann::json send(const nlohmann::json& req);

    LobbyContext& ctx_;
};

std::unique_ptr<LobbyFeature> makeMailFeature(LobbyContext& context);

// The characters of a UTF-8 text; nullopt when it is not valid UTF-8 or holds a control
// character other than a line break.
std::optional<std::size_t> mailTextLength(const std::string& text);

}  // namespace server
