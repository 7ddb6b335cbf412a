/*
 * Forwards each text load to the asset catalogue, handing over the callback.
 */
#include "web/CatalogueTextAssetLoader.h"

#include "engine/assets/AssetCatalogue.h"

void CatalogueTextAssetLoader::load(const std::string& name, std::function<void(std::optional<std::string>)> done) {
    catalogue_.loadText(name, std::move(done));
}
