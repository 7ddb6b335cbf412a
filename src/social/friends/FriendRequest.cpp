/*
 * Sends a friend request from any component and reports the outcome through an optional callback
 * and a message box.
 */
#include "social/friends/FriendRequest.h"

#include <nlohmann/json.hpp>

#include "engine/scene/Component.h"
#include "engine/time/Routine.h"
#include "lobby/LobbyDialogs.h"
#include "lobby/PopupManager.h"
#include "social/SocialView.h"
#include "web/WebManager.h"

namespace FriendRequest {

// Returns a literal, not nullptr, so send() can test the first character directly.
const char* messageFor(const std::string& code) {
    if (code == "S0") return "FRIEND_ADD_SUCCESS";
    if (code == "E10") return "FRIEND_OVER_LIMIT";
    if (code == "E11") return "FRIEND_ALREADY";
    return "";
}

void send(engine::Component& owner, std::int64_t uid, std::function<void(const std::string& code)> answered) {
    PopupManager::playButtonSound();
    // The sound has already played, but no request goes out and answered does not run.
    if (uid <= 0) return;
    LobbyDialogs::showLoading();
    nlohmann::json keys = SocialView::signedInKeys();
    keys["fruid"] = std::to_string(uid);
    owner.startRoutine(SocialView::request(
        WebManager::WEB_API_REQUEST_FRIEND, std::move(keys),
        [answered = std::move(answered)](const std::string& code, const nlohmann::json&) {
            LobbyDialogs::hideLoading();
            // Runs before the box, so the caller's view is updated first. An unlisted code such as
            // "E12" reaches the callback but shows no box.
            if (answered) answered(code);
            if (const char* key = messageFor(code); *key) LobbyDialogs::box(key, "OK");
        }));
}

}  // namespace FriendRequest
