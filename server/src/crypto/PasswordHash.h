#pragma once
// Salted slow password hashes (PBKDF2-HMAC-SHA256), stored as
// "pbkdf2$<iterations>$<salt hex>$<hash hex>". Comparison is constant-time.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace server {

class PasswordHash {
public:
    // iterations: the work factor for new hashes; tests lower it to stay quick.
    explicit PasswordHash(int iterations = 120000) : iterations_(iterations) {}

    std::string hash(std::string_view password) const;
    bool verify(std::string_view password, std::string_view stored) const;

    // Key-derivation rounds run so far by hash and verify together: the work a caller paid
    // for, so equal cost of two paths can be checked exactly rather than timed.
    std::uint64_t roundsRun() const { return roundsRun_.load(std::memory_order_relaxed); }

private:
    bool derive(std::string_view password, const unsigned char* salt, std::size_t saltLen, int iterations,
                unsigned char* out, std::size_t outLen) const;

    int iterations_;
    mutable std::atomic<std::uint64_t> roundsRun_{0};
};

}  // namespace server
