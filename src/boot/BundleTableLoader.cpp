/*
 * Loads the data tables through a component on its own persistent object. Starting it creates that
 * object, gives it a text source and a table loader, and destroys the object once the loader
 * reports completion.
 */
#include "boot/BundleTableLoader.h"

#include "core/Log.h"
#include "core/TableLoader.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "web/CatalogueTextAssetLoader.h"
#include "web/WebManager.h"

// Constructor and destructor are defined here because the header only forward-declares the two
// types its unique_ptr members must delete.
BundleTableLoader::BundleTableLoader() = default;
BundleTableLoader::~BundleTableLoader() = default;

void BundleTableLoader::start(engine::Scene& scene) {
    engine::AssetCatalogue* catalogue = WebManager::catalogue();
    if (!catalogue) {
        Log::error("boot: no asset catalogue, the data tables cannot be loaded");
        return;
    }
    auto& go = scene.createObject("BundleTableLoader");
    auto& self = go.addComponent<BundleTableLoader>();
    go.dontDestroyOnLoad();
    // The loader keeps working from this source, so the source is made first; member order also
    // destroys it last.
    self.source_ = std::make_unique<CatalogueTextAssetLoader>(*catalogue);
    self.loader_ = std::make_unique<TableLoader>(*self.source_);
    std::weak_ptr<const void> alive = go.lifetime();
    engine::GameObject* owner = &go;
    self.loader_->start([alive, owner, loader = self.loader_.get()] {
        if (alive.expired()) return;
        for (const auto& name : loader->missing()) Log::warn("boot: table ", name, " is missing from the catalogue");
        owner->destroy();  // deferred to the end of the frame, after this call has returned
    });
}
