#pragma once
// The plain key/value settings of the client: a JSON object in <folder>/settings.json.
//
// Values are typed (integer, real, text). A getter returns its default when the key is
// absent or holds another type; an integer also reads as a real. Every set or delete is
// written at once, atomically (temporary file + rename). A file that does not parse as a
// JSON object is moved aside to settings.json.corrupt (kept for inspection, never
// overwritten silently) and the store starts empty, so every getter gives its default.
// Main thread only.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SettingsStore {
public:
    // Loads <folder>/settings.json; the folder is made (0700) on the first save.
    explicit SettingsStore(std::filesystem::path folder);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    int getInt(std::string_view key, int fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0.0f) const;
    std::string getString(std::string_view key, std::string_view fallback = {}) const;
    bool hasKey(std::string_view key) const;
    std::vector<std::string> keys() const;

    // Each returns false when the file could not be written (the value is still held in
    // memory for this run).
    bool setInt(std::string_view key, int value);
    bool setFloat(std::string_view key, float value);
    bool setString(std::string_view key, std::string_view value);
    bool deleteKey(std::string_view key);

    // Writes the current values again (the setters already do).
    bool save();

    const std::filesystem::path& file() const { return file_; }
    // True when the last load found a damaged file (moved aside to settings.json.corrupt).
    bool recoveredFromCorruptFile() const { return recovered_; }

private:
    struct Values;
    void load();

    std::filesystem::path folder_;
    std::filesystem::path file_;
    std::unique_ptr<Values> values_;
    bool recovered_ = false;
};

}  // namespace engine
