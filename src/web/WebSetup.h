#pragma once
// Owns the web channel's services for one run and wires them up: an HttpSystem in the
// engine's frame loop, the packaged resources, the remote asset catalogue, WebManager's
// links to them and Global's resource and picture hooks. Make it once at start-up, after
// the engine and before Global::loadKeyTable; destroying it detaches WebManager.

#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>
#include <string>

namespace engine {
class Engine;
class HttpClient;
class AssetCatalogue;
class Resources;
} // namespace engine

class WebSetup {
public:
    struct Options {
        std::string catalogueUrl = "http://127.0.0.1:9090/catalogue/";
        std::filesystem::path cacheDir;      // empty: AssetCatalogue::defaultCacheDir()
        std::filesystem::path resourceRoot;  // empty: the packaged content folder
    };

    WebSetup(engine::Engine& engine, Options options);
    ~WebSetup();
    WebSetup(const WebSetup&) = delete;
    WebSetup& operator=(const WebSetup&) = delete;

    engine::HttpClient& http() { return *http_; }
    engine::AssetCatalogue& catalogue() { return *catalogue_; }
    engine::Resources& resources() { return *resources_; }

    // The cached file of a downloaded picture by asset name. The first ask for a name that is
    // not cached yet starts its download and answers nullopt; later asks find the file once it
    // has arrived and passed its size and hash check (remembered, so a frame never re-hashes).
    std::optional<std::filesystem::path> cachedPicture(const std::string& name);

private:
    engine::HttpClient* http_;  // owned by the engine's HttpSystem
    std::unique_ptr<engine::Resources> resources_;
    std::unique_ptr<engine::AssetCatalogue> catalogue_;
    std::unordered_map<std::string, std::optional<std::filesystem::path>> pictures_;  // name -> file once known
    bool manifestAsked_ = false;
};
