#pragma once
// Random secrets handed to clients (sign-in grants, games-service secrets and sessions) and
// the one-way form they are stored in: only the SHA-256 of a token reaches the database,
// so a copy of it lets nobody sign in.

#include <cstddef>
#include <string>
#include <string_view>

namespace server {

class SecretToken {
public:
    // `bytes` random bytes as lower-case hex (32 hex digits for the default 16).
    static std::string make(std::size_t bytes = 16);
    // Lower-case hex SHA-256 of `text`.
    static std::string digest(std::string_view text);
    // Compares in time that depends only on the lengths.
    static bool same(std::string_view a, std::string_view b);
};

}  // namespace server
