#pragma once
// The stored sign-in: "LOGIN" and "UserID" in the plain settings, "UserPWD" only in the
// protected credential store. Every write is saved at once. With no platform in the running
// engine the reads give the defaults and the writes do nothing. Main thread only.

#include <string>

namespace engine {
class Platform;
}

class StoredLogin {
public:
    static constexpr const char* kLogin = "LOGIN";
    static constexpr const char* kUserId = "UserID";
    static constexpr const char* kUserPwd = "UserPWD";

    // Non-zero: the last sign-in went through the games service.
    static int loginType();
    static std::string userId();
    static std::string password();

    // After an ID and password sign-in: "LOGIN" = 0, the ID and the password.
    static void saveIdLogin(const std::string& id, const std::string& pwd);
    // After a games-service sign-in: "LOGIN" = 1.
    static void saveGamesLogin();
    // Log-out: all three keys go.
    static void clear();

    // A password an earlier installation left in the plain settings moves to the protected store.
    static void migrateLegacyPassword();

private:
    static engine::Platform* platform();
};
