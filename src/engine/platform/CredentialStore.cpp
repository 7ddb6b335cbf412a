/*
 * Keeps secrets out of the plain settings, either in a JSON file of sealed values or in the
 * desktop keyring with that file as fallback. The file store reads the whole object for each
 * operation, and a change writes the whole object back atomically. The factory picks the backend,
 * and the migration moves a plain setting into whichever store it is given.
 */
#include "core/Log.h"
#include "engine/platform/CredentialStore.h"

#include "engine/platform/SettingsStore.h"
#include "engine/platform/UserFolders.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <system_error>

namespace engine {
namespace fs = std::filesystem;

// ---- owner-only file ---------------------------------------------------------------

namespace {

// The result is an object in every case, empty when the file is absent or damaged, so callers can
// look up and assign without checking.
nlohmann::json readSecrets(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec))
        return nlohmann::json::object();
    // A file that others can read is tightened before it is used.
    if ((fs::status(file, ec).permissions() & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none)
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, ec);
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The last argument turns exceptions off: bad text, or an empty file, gives a discarded value,
    // which fails the object test below.
    auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
    if (!parsed.is_object()) {
        // Keep the damaged file (still owner-only) rather than overwrite it on the next write.
        fs::path aside = file;
        aside += ".corrupt";
        fs::rename(file, aside, ec);
        Log::warn("credentials: ", file.string(), " is unreadable; moved aside");
        return nlohmann::json::object();
    }
    return parsed;
}

}  // namespace

// folder_ is declared first in the class and so is set before the two paths built from it.
// Reordering the members would break that.
FileCredentialStore::FileCredentialStore(fs::path folder)
    : folder_(std::move(folder)), file_(folder_ / "credentials"), seal_(folder_ / "credentials.key") {}

bool FileCredentialStore::prepareFolder() {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    // Applied to a folder that already existed as well, replacing whatever mode it had.
    fs::permissions(folder_, fs::perms::owner_all, ec);
    if (ec) Log::warn("credentials: cannot prepare ", folder_.string());
    return !ec;
}

std::optional<std::string> FileCredentialStore::get(std::string_view key) {
    auto secrets = readSecrets(file_);
    auto it = secrets.find(key);
    if (it == secrets.end() || !it->is_string())
        return std::nullopt;
    const std::string& stored = it->get_ref<const std::string&>();
    if (!SecretSeal::isSealed(stored)) {
        // Written by an older version in the clear: sealed now, the value is kept either way.
        std::string plain = stored;
        set(key, plain);
        return plain;
    }
    auto plain = seal_.open(stored, key);
    if (!plain) Log::warn("credentials: a stored secret cannot be opened with this installation's key");
    return plain;
}

bool FileCredentialStore::set(std::string_view key, std::string_view secret) {
    if (!prepareFolder()) return false;
    // Sealing comes before the file is read or written, so a failure here leaves the stored
    // secrets as they were.
    auto sealed = seal_.seal(secret, key);
    if (!sealed) {
        Log::warn("credentials: cannot make the key that seals secrets");
        return false;
    }
    auto secrets = readSecrets(file_);
    secrets[std::string(key)] = *sealed;
    // By default dump() throws on invalid UTF-8; the replace handler writes a substitute character
    // instead.
    return writeFileAtomically(file_, secrets.dump(1, ' ', false, nlohmann::json::error_handler_t::replace), 0600);
}

bool FileCredentialStore::remove(std::string_view key) {
    auto secrets = readSecrets(file_);
    // Nothing was erased, so the file needs no rewrite and the call counts as a success.
    if (secrets.erase(std::string(key)) == 0)
        return true;
    return writeFileAtomically(file_, secrets.dump(1), 0600);
}

// ---- choice and the one-time move --------------------------------------------------

namespace {

// The keyring first; a write the keyring refuses (locked, timed out) goes to the file so
// the secret is not lost, and reads look in both.
class KeyringWithFileFallback final : public CredentialStore {
public:
    explicit KeyringWithFileFallback(const fs::path& folder) : file_(folder) {}
    std::optional<std::string> get(std::string_view key) override {
        // An empty secret still counts as found; only nullopt leads on to the file.
        if (auto v = keyring_.get(key))
            return v;
        return file_.get(key);
    }
    bool set(std::string_view key, std::string_view secret) override {
        // An earlier refusal may have left a copy in the file. It is removed once the keyring has
        // the new secret, or get() could return the old one whenever the keyring gives nothing.
        if (keyring_.set(key, secret))
            return file_.remove(key);
        return file_.set(key, secret);
    }
    bool remove(std::string_view key) override {
        // Runs on its own line so that both stores are cleared: within one && expression, a
        // failure in the first would skip the second.
        bool fromKeyring = keyring_.remove(key);
        return file_.remove(key) && fromKeyring;
    }
    const char* backendName() const override { return "keyring"; }

private:
    SecretServiceCredentialStore keyring_;
    FileCredentialStore file_;
};

}  // namespace

std::unique_ptr<CredentialStore> makeCredentialStore(CredentialBackend backend, const fs::path& fileFolder) {
    if (backend != CredentialBackend::File && SecretServiceCredentialStore::available())
        return std::make_unique<KeyringWithFileFallback>(fileFolder);
    return std::make_unique<FileCredentialStore>(fileFolder);
}

bool migratePlainSecret(SettingsStore& settings, CredentialStore& store, std::string_view key) {
    if (!settings.hasKey(key))
        return false;
    std::string plain = settings.getString(key);
    auto existing = store.get(key);
    // An empty stored secret counts as none, so a plain value that is not empty replaces it.
    bool protectedHasOne = existing && !existing->empty();
    // The store is written before the setting is deleted, so a failed write leaves the plain value
    // in place. An empty plain value is not stored, just deleted below.
    if (!protectedHasOne && !plain.empty() && !store.set(key, plain)) {
        Log::warn("credentials: could not move a stored secret; keeping it until next start");
        return false;
    }
    settings.deleteKey(key);
    return true;
}

}  // namespace engine
