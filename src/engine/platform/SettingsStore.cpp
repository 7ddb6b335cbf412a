/*
 * Holds all settings as one JSON object in memory and mirrors it to disk. The constructor loads
 * the file once; after that the getters read only memory, so outside edits go unnoticed and the
 * next save overwrites them. Each setter changes the object first and then has save rewrite the
 * whole file.
 */
#include "engine/platform/SettingsStore.h"

#include "engine/platform/UserFolders.h"

#include <nlohmann/json.hpp>

#include "core/Log.h"
#include <fstream>
#include <sstream>
#include <system_error>

namespace engine {

// Keeps the JSON library out of the header.
struct SettingsStore::Values {
    nlohmann::json object = nlohmann::json::object();
};

SettingsStore::SettingsStore(std::filesystem::path folder)
    : folder_(std::move(folder)), file_(folder_ / "settings.json"), values_(std::make_unique<Values>()) {
    // Comes last because load uses file_ and values_, which the initializers have just set.
    load();
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::load() {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec))
        return;
    std::ifstream in(file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    // An empty file fails to parse, and "[1, 2]" parses but is no object; both take the damaged
    // path below.
    if (parsed.is_object()) {
        values_->object = std::move(parsed);
        return;
    }
    // Keep the damaged file for inspection instead of overwriting it on the next save.
    recovered_ = true;
    std::filesystem::path aside = file_;
    aside += ".corrupt";
    std::filesystem::rename(file_, aside, ec);
    Log::warn("settings: ", file_.string(), " is damaged; moved aside to ", aside.string(), ", using defaults");
}

int SettingsStore::getInt(std::string_view key, int fallback) const {
    auto it = values_->object.find(key);
    // A real such as 3.0 is not an integer here and gives the fallback.
    if (it == values_->object.end() || !it->is_number_integer())
        return fallback;
    auto v = it->get<long long>();
    // Out-of-range numbers are not clamped: 3000000000 exceeds 2147483647, so the fallback is
    // returned.
    if (v < INT32_MIN || v > INT32_MAX)
        return fallback;
    return static_cast<int>(v);
}

float SettingsStore::getFloat(std::string_view key, float fallback) const {
    auto it = values_->object.find(key);
    // Accepts integers too: a stored 3 reads as 3.0f.
    if (it == values_->object.end() || !it->is_number())
        return fallback;
    return it->get<float>();
}

std::string SettingsStore::getString(std::string_view key, std::string_view fallback) const {
    auto it = values_->object.find(key);
    if (it == values_->object.end() || !it->is_string())
        return std::string(fallback);
    return it->get<std::string>();
}

// True for a value of any type, so a typed getter may still return its fallback.
bool SettingsStore::hasKey(std::string_view key) const { return values_->object.contains(key); }

std::vector<std::string> SettingsStore::keys() const {
    // The JSON object is a sorted map, so the keys come out in sorted order, not in the order they
    // were set.
    std::vector<std::string> out;
    for (auto& [k, v] : values_->object.items())
        out.push_back(k);
    return out;
}

bool SettingsStore::setInt(std::string_view key, int value) {
    // Replaces the old value even if it had another type.
    values_->object[std::string(key)] = value;
    return save();
}

bool SettingsStore::setFloat(std::string_view key, float value) {
    // Widening is exact: 0.1f is written as 0.10000000149011612 and reads back as the same float.
    // JSON has no NaN or infinity; they are written as null and give the fallback after a reload.
    values_->object[std::string(key)] = static_cast<double>(value);
    return save();
}

bool SettingsStore::setString(std::string_view key, std::string_view value) {
    values_->object[std::string(key)] = std::string(value);
    return save();
}

bool SettingsStore::deleteKey(std::string_view key) {
    // Deleting an absent key succeeds without touching the disk.
    if (values_->object.erase(std::string(key)) == 0)
        return true;
    return save();
}

bool SettingsStore::save() {
    std::error_code ec;
    // Owner-only access is set just on a folder made here; an existing one keeps its permissions.
    // Errors in this block are not checked, since a missing folder shows up as a failed write
    // below.
    if (!std::filesystem::exists(folder_, ec)) {
        std::filesystem::create_directories(folder_, ec);
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ec);
    }
    // Texts that are not valid UTF-8 are written with replacement characters rather than
    // failing the whole save.
    std::string bytes = values_->object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    bytes += '\n';
    if (writeFileAtomically(file_, bytes, 0600))
        return true;
    Log::warn("settings: could not write ", file_.string());
    return false;
}

}  // namespace engine
