#pragma once
// Protected storage for secrets (the stored sign-in password), never the plain settings.
//
// Two backends: the desktop keyring over the Secret Service (libsecret) when one answers on
// the session bus, and otherwise an owner-only file (<data folder>/credentials, mode 0600 in
// a 0700 folder). `makeCredentialStore` picks one; tests choose the file store directly.
// Secrets are never written to the log. Main thread only.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/SecretSeal.h"

namespace engine {

class SettingsStore;

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // The stored secret, or nullopt when none is stored (or the store cannot be read).
    virtual std::optional<std::string> get(std::string_view key) = 0;
    // False when the secret could not be stored.
    virtual bool set(std::string_view key, std::string_view secret) = 0;
    // Removing an absent key succeeds.
    virtual bool remove(std::string_view key) = 0;
    // "file" or "keyring", for diagnostics.
    virtual const char* backendName() const = 0;
};

// Owner-only JSON file of key -> sealed secret (see SecretSeal: the key lives in a second
// owner-only file, "credentials.key"). A plain value an older version wrote is read once
// and sealed in place.
class FileCredentialStore final : public CredentialStore {
public:
    explicit FileCredentialStore(std::filesystem::path folder);
    std::optional<std::string> get(std::string_view key) override;
    bool set(std::string_view key, std::string_view secret) override;
    bool remove(std::string_view key) override;
    const char* backendName() const override { return "file"; }
    const std::filesystem::path& file() const { return file_; }
    const std::filesystem::path& keyFile() const { return seal_.keyFile(); }

private:
    bool prepareFolder();
    std::filesystem::path folder_;
    std::filesystem::path file_;
    SecretSeal seal_;
};

// The desktop keyring. Construct only after `available()` said yes.
class SecretServiceCredentialStore final : public CredentialStore {
public:
    // True when a Secret Service owns its name on the session bus; asks with a short
    // timeout and never starts a service, so it cannot hang the start-up.
    static bool available(int timeoutMs = 300);
    std::optional<std::string> get(std::string_view key) override;
    bool set(std::string_view key, std::string_view secret) override;
    bool remove(std::string_view key) override;
    const char* backendName() const override { return "keyring"; }
};

enum class CredentialBackend { Auto, File, Keyring };

// Auto and Keyring: the keyring when it answers, else the file in `fileFolder`. A keyring
// that refuses a write (locked, timed out) has the secret kept in the file instead, so a
// secret is never dropped for want of a keyring.
std::unique_ptr<CredentialStore> makeCredentialStore(CredentialBackend backend,
                                                      const std::filesystem::path& fileFolder);

// Moves a password that an earlier installation left in the plain settings under `key`
// into the protected store and deletes it from the settings. A secret already in the
// protected store wins over the plain one. When the protected store cannot be written the
// plain value stays (nothing is lost) and the move is tried again next time. Returns true
// when a plain value was found and removed.
bool migratePlainSecret(SettingsStore& settings, CredentialStore& store, std::string_view key);

}  // namespace engine
