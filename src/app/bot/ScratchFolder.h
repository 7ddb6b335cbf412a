#pragma once
// A private temporary folder for one bot run: settings, stored sign-in and asset cache go
// there unless given, so a run never reads or changes the player's own. Removed on exit.

#include <filesystem>

struct ClientOptions;

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }
    // Points every empty folder option at a sub-folder of this one.
    void fill(ClientOptions& options) const;

private:
    std::filesystem::path path_;
};
