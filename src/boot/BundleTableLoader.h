#pragma once
// Loads the data tables in the background across scene changes: an object that survives
// them, owns the table loader and goes away when the last table is in. Main thread only.

#include <memory>

#include "engine/scene/Component.h"

class TableLoader;
class CatalogueTextAssetLoader;
namespace engine {
class Scene;
}

class BundleTableLoader : public engine::Component {
public:
    // Starts the loading from `scene` (the object then survives scene changes). Needs the
    // web channel's asset catalogue; without one it logs and does nothing.
    static void start(engine::Scene& scene);

    BundleTableLoader();
    ~BundleTableLoader() override;

private:
    std::unique_ptr<CatalogueTextAssetLoader> source_;
    std::unique_ptr<TableLoader> loader_;
};
