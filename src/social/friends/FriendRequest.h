#pragma once
// Sending a friend request ("RequestFriend.php"), as the search form and the player card do:
// the loading popup while it runs, then the message for the answer's code.

#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class Component;
}

namespace FriendRequest {

// Sends a request to `uid` on `owner`. `answered` (optional) runs with every answer's code
// ("" when it has none) before the message shows.
void send(engine::Component& owner, std::int64_t uid, std::function<void(const std::string& code)> answered = {});

// The message key for a request answer's code; "" when the code shows none.
const char* messageFor(const std::string& code);

}  // namespace FriendRequest
