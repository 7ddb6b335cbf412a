#pragma once
// What stands between a password guesser or a key thief and an account:
// - one-time sign-in grants: "Login.php", "Join.php" and "GoogleLogin_New.php" hand the
//   signer-in a random grant, and only that grant (bound to the player, used once, valid
//   for a few minutes) lets "GetUserInfo.php" install a new login key;
// - password attempts counted per account (in the database, so every server process sees
//   them) and per address (in this process), each with a lock-out that doubles with every
//   attempt past a few free ones. An attempt counts before the password is checked, so a
//   burst of parallel guesses is counted whole; a success clears the account's count.
// Safe to call from any web thread.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class PlayerStore;

class SignInGuard {
public:
    using Clock = std::function<std::int64_t()>;  // unix seconds

    struct Limits {
        int freeAccountAttempts = 3;   // attempts on one account before lock-outs start
        int freeAddressAttempts = 10;  // attempts from one address before lock-outs start
        std::int64_t maxLockSeconds = 900;
        std::int64_t grantSeconds = 300;
        std::int64_t addressMemorySeconds = 3600;  // a quiet address is forgotten after this
    };

    SignInGuard(PlayerStore& store, Clock clock, Limits limits);
    SignInGuard(PlayerStore& store, Clock clock) : SignInGuard(store, std::move(clock), Limits{}) {}

    // A new grant for `player`; the caller hands it to the signer-in.
    std::string issueGrant(std::int64_t player);
    // True once for a grant issued to `player` that has not expired; the grant is spent.
    bool consumeGrant(std::int64_t player, const std::string& grant);

    // Counts one password attempt on `player` (0: no such account) from `address`; false
    // while either is locked out (the attempt is then not made and not counted).
    bool beginAttempt(std::int64_t player, const std::string& address);
    // The attempt's password was right: the account starts afresh and the address gets
    // its attempt back.
    void succeeded(std::int64_t player, const std::string& address);
    // Forgets every address's attempts and lock-out (the accounts' counts are in the database).
    void forgetAddresses();

private:
    std::int64_t lockFor(int attempts, int free) const;

    struct AddressRecord {
        int attempts = 0;
        std::int64_t lockedUntil = 0;
        std::int64_t lastAt = 0;
    };
    void forgetQuietAddresses(std::int64_t now);

    PlayerStore& store_;
    Clock clock_;
    Limits limits_;
    std::mutex addressMutex_;
    std::unordered_map<std::string, AddressRecord> addresses_;
};

}  // namespace server
