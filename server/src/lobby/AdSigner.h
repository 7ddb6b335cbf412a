#pragma once
// Signs and checks the advert network's watch confirmations with HMAC-SHA256. The secret is
// the server's own: the "adSecret" setting (hex) or, without one, 32 random bytes kept in
// <data>/ad-secret.key (owner-only, made on first use). Nothing a client holds can make a
// valid signature. Thread-safe after construction.

#include <string>
#include <vector>

namespace server {

struct ServerConfig;

class AdSigner {
public:
    // Throws std::runtime_error when the secret can be neither read nor made.
    explicit AdSigner(const ServerConfig& config);

    // Lower-case hex signature of `text`.
    std::string sign(const std::string& text) const;
    // Constant-time comparison of `signature` with the signature of `text`.
    bool verify(const std::string& text, const std::string& signature) const;

private:
    std::vector<unsigned char> secret_;
};

}  // namespace server
