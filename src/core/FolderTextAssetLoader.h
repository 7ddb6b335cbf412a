#pragma once
// TextAssetLoader over a local folder: "<folder>/<name>.txt", completed at once.
// Names with path separators or ".." are refused (reported as missing).

#include <string>

#include "core/TextAssetLoader.h"

class FolderTextAssetLoader : public TextAssetLoader {
public:
    explicit FolderTextAssetLoader(std::string folder) : folder_(std::move(folder)) {}
    void load(const std::string& name, std::function<void(std::optional<std::string>)> done) override;
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};
