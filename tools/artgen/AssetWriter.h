#pragma once
// Writes generated pictures and frame strips under the content root and keeps the
// list of what was written. Safe to call from several generator threads.
#include <mutex>
#include <string>
#include <vector>

#include "Canvas.h"

namespace artgen {

struct AnimState {
    std::string name;
    int from = 0;
    int to = 0;  // inclusive
    bool loop = false;
    float duration = 0;  // seconds for one pass of from..to
};

class AssetWriter {
public:
    explicit AssetWriter(std::string contentRoot);

    // `rel` is the path below the content root without extension,
    // e.g. "catalogue/collect/c1" or "resources/Texture/Menu/base".
    void picture(const std::string& rel, const Canvas& c);
    // Frames side by side in one PNG plus "<rel>.anim.json" describing them.
    void strip(const std::string& rel, const std::vector<Canvas>& frames, float fps, bool loop,
               const std::vector<AnimState>& states);

    // A text file "<rel>" (extension included), e.g. a template "catalogue/template/Prop01.json".
    void text(const std::string& rel, const std::string& content);

    std::vector<std::string> written() const;
    std::vector<std::string> failures() const;

private:
    bool ensureDir(const std::string& file);
    void record(const std::string& rel, bool ok);

    std::string root_;
    mutable std::mutex mutex_;
    std::vector<std::string> written_;
    std::vector<std::string> failures_;
};

}  // namespace artgen
