#pragma once
// Salted slow password hashes (PBKDF2-HMAC-SHA256), stored as
// "pbkdf2$<iterations>$<salt hex>$<hash hex>". Comparison is constant-time.

#include <string>
#include <string_view>

namespace server {

class PasswordHash {
public:
    // iterations: the work factor for new hashes; tests lower it to stay quick.
    explicit PasswordHash(int iterations = 120000) : iterations_(iterations) {}

    std::string hash(std::string_view password) const;
    bool verify(std::string_view password, std::string_view stored) const;

private:
    int iterations_;
};

}  // namespace server
