/*
 * Loads or creates the store's key pair and signs text with it. open picks the path, reads the
 * private key or generates and saves one, then derives the public PEM from it and brings the
 * ".pub" file into line. The private key is thus the one source of truth, and the public file can
 * be rebuilt from it. After open, sign only reads the key.
 */
#include "crypto/StoreSigner.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/ServerConfig.h"
#include "core/Global.h"
#include "core/Log.h"

namespace server {

namespace {

using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

// Copies the bytes out, since the memory still belongs to the BIO and goes away with it.
std::string bioText(BIO* bio) {
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string();
}

std::string publicPemOf(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), key) != 1) return {};
    return bioText(bio.get());
}

// Writes `text` to a new file `path` made with `mode` (never briefly open to others).
bool writeNew(const std::string& path, const std::string& text, mode_t mode) {
    // O_EXCL makes this fail when the path exists, so a private key is not overwritten; a caller
    // that wants to replace a file removes it first.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close stands before ok in the expression so that the descriptor is closed even after a
    // failed write, and an error from close counts as a failure too.
    ok = ::close(fd) == 0 && ok;
    return ok;
}

}  // namespace

std::string StoreSigner::keyFileOf(const ServerConfig& config) {
    return config.storeKeyFile.empty() ? config.resolvedDataDir() + "/store-key.pem" : config.storeKeyFile;
}

std::unique_ptr<StoreSigner> StoreSigner::open(const ServerConfig& config, std::string& error) {
    const std::string path = keyFileOf(config);
    // The signer owns the key from the moment it is set, so the early returns below free it
    // through the destructor.
    auto signer = std::make_unique<StoreSigner>();
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        const std::string pem = text.str();
        Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
        signer->key_ = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
        if (!signer->key_ || EVP_PKEY_id(signer->key_) != EVP_PKEY_ED25519) {
            error = "store key file holds no Ed25519 private key: " + path;
            return nullptr;
        }
    } else {
        // A key file that exists but cannot be opened also comes here; writeNew then fails on it
        // and open reports an error, leaving the old key in place.
        signer->key_ = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
        Bio bio(BIO_new(BIO_s_mem()), BIO_free);
        if (!signer->key_ || !bio || PEM_write_bio_PrivateKey(bio.get(), signer->key_, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
            error = "cannot make a store key";
            return nullptr;
        }
        std::error_code ec;
        // The result in ec is not examined: if the folder is still absent, writeNew fails and
        // gives the error.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        if (!writeNew(path, bioText(bio.get()), 0600)) {
            error = "cannot write the store key file " + path;
            return nullptr;
        }
        BW_LOG_INFO("store: new signing key in ", path);
    }
    signer->publicPem_ = publicPemOf(signer->key_);
    if (signer->publicPem_.empty()) {
        error = "cannot read the public half of " + path;
        return nullptr;
    }
    // The public half for clients; rewritten when it is missing or stale.
    const std::string pubPath = path + ".pub";
    std::ifstream pubIn(pubPath, std::ios::binary);
    std::ostringstream pubText;
    if (pubIn) pubText << pubIn.rdbuf();
    // A missing file reads as empty text and so differs from the PEM, which was checked to be
    // non-empty. Failing to write it only logs a warning, because signing does not need it.
    if (pubText.str() != signer->publicPem_) {
        std::error_code ec;
        std::filesystem::remove(pubPath, ec);
        if (!writeNew(pubPath, signer->publicPem_, 0644)) BW_LOG_WARN("store: cannot write ", pubPath);
    }
    return signer;
}

StoreSigner::~StoreSigner() { EVP_PKEY_free(key_); }

// Returns an empty string on failure. Ed25519 takes no separate digest and signs the text in a
// single call, hence the null digest. Its 64-byte signature becomes 88 Base64 characters. The
// context is local, so concurrent calls share only the key.
std::string StoreSigner::sign(std::string_view text) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char sig[64];
    std::size_t len = sizeof sig;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_) != 1 ||
        EVP_DigestSign(ctx.get(), sig, &len, reinterpret_cast<const unsigned char*>(text.data()), text.size()) != 1)
        return {};
    return Global::Base64Encode(std::string_view(reinterpret_cast<const char*>(sig), len));
}

}  // namespace server
