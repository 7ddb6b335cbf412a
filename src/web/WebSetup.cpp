/*
 * Connects the web services to the engine for one run and answers picture lookups. The constructor
 * reuses the engine's HTTP system or adds one, builds the catalogue on its client, then hands the
 * links to WebManager. For pictures one map holds the state: a path is a ready file, nullopt stops
 * further asking, and no entry sends the ask to the catalogue.
 */
#include "web/WebSetup.h"

#include "engine/assets/AssetCatalogue.h"
#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/http/HttpSystem.h"
#include "web/WebManager.h"

WebSetup::WebSetup(engine::Engine& engine, Options options) {
    auto* system = engine.findSystem<engine::HttpSystem>();
    if (!system) system = &static_cast<engine::HttpSystem&>(engine.addSystem(std::make_unique<engine::HttpSystem>()));
    http_ = &system->client();
    resources_ = options.resourceRoot.empty() ? std::make_unique<engine::Resources>()
                                              : std::make_unique<engine::Resources>(options.resourceRoot);
    catalogue_ = std::make_unique<engine::AssetCatalogue>(
        *http_, options.catalogueUrl,
        options.cacheDir.empty() ? engine::AssetCatalogue::defaultCacheDir() : options.cacheDir);
    WebManager::attach(http_, catalogue_.get(), resources_.get());
}

WebSetup::~WebSetup() {
    // By now WebManager may be attached to another WebSetup's catalogue, and those links must
    // stay.
    if (WebManager::catalogue() == catalogue_.get()) WebManager::detach();
}

std::optional<std::filesystem::path> WebSetup::cachedPicture(const std::string& name) {
    auto known = pictures_.find(name);
    if (known != pictures_.end()) return known->second;
    if (!catalogue_->hasManifest()) {
        // One ask per run from here; the boot's own catalogue use retries a failed fetch.
        if (!manifestAsked_) catalogue_->fetchManifest([](bool) {});
        manifestAsked_ = true;
        return std::nullopt;
    }
    const engine::CatalogueAsset* asset = catalogue_->find(name);
    if (!asset) {
        pictures_.emplace(name, std::nullopt);  // not a catalogue asset: stop asking
        return std::nullopt;
    }
    if (catalogue_->isCached(*asset)) return pictures_.emplace(name, catalogue_->cacheDir() / asset->file).first->second;
    // Recorded before the download starts, so asks in later frames stop at the map instead of
    // starting another. A failed download leaves the entry in place.
    pictures_.emplace(name, std::nullopt);
    catalogue_->loadBytes(name, [this, name](std::optional<std::string> bytes) {
        if (bytes) pictures_.erase(name);  // cached now: the next ask records its file
    });
    return std::nullopt;
}
