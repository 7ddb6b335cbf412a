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
    if (WebManager::catalogue() == catalogue_.get()) WebManager::detach();
}
