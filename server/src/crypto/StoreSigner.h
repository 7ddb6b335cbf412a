#pragma once
// The store's signing key (Ed25519). The private half lives in a file of the data folder
// (or the file the "storeKeyFile" setting names), owner-only; it is made on first start.
// The public half is written beside it as "<file>.pub" so clients can be given it as their
// store-key setting. Immutable once opened: any thread may sign.

#include <memory>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace server {

struct ServerConfig;

class StoreSigner {
public:
    // Reads the key file, or makes a new key pair and writes both files. nullptr with
    // `error` set when the file is unreadable or holds no Ed25519 key.
    static std::unique_ptr<StoreSigner> open(const ServerConfig& config, std::string& error);
    // The private key file in use for `config`.
    static std::string keyFileOf(const ServerConfig& config);
    StoreSigner() = default;  // holds no key: use open()
    ~StoreSigner();
    StoreSigner(const StoreSigner&) = delete;
    StoreSigner& operator=(const StoreSigner&) = delete;

    // Base64 of the signature of exactly `text`.
    std::string sign(std::string_view text) const;
    const std::string& publicKeyPem() const { return publicPem_; }

private:
    EVP_PKEY* key_ = nullptr;
    std::string publicPem_;
};

}  // namespace server
