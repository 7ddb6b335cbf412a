#pragma once
// The table loader's text source backed by the remote asset catalogue: a missing or failed
// asset completes with nullopt, so the loader goes on with the next table.

#include "core/TextAssetLoader.h"

namespace engine {
class AssetCatalogue;
}

class CatalogueTextAssetLoader : public TextAssetLoader {
public:
    explicit CatalogueTextAssetLoader(engine::AssetCatalogue& catalogue) : catalogue_(catalogue) {}
    void load(const std::string& name, std::function<void(std::optional<std::string>)> done) override;

private:
    engine::AssetCatalogue& catalogue_;
};
