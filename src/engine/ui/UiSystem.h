#pragma once
// The UI's place in the frame loop: draws the active scene and the survivors through a
// RenderBackend (render hook) and, with an SDL window, turns SDL events into input
// (pollEvents hook). Owns the backend, the text renderer and cache and the Input.
//
//   auto& ui = static_cast<UiSystem&>(engine.addSystem(std::make_unique<UiSystem>(std::move(backend))));
//
// Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/render/Color.h"
#include "engine/ui/UiDrawContext.h"
#include "engine/ui/UiTree.h"

union SDL_Event;

namespace engine {

class RenderBackend;
class TextRenderer;
class TextCache;
class Input;
class Resources;
class GameObject;

class UiSystem : public EngineSystem {
public:
    // `resources` resolves picture paths ("Texture/Menu/base"); it must outlive the system
    // (nullptr: image paths are taken as file paths).
    explicit UiSystem(std::unique_ptr<RenderBackend> backend, const Resources* resources = nullptr);
    ~UiSystem() override;

    RenderBackend& backend() { return *backend_; }
    TextRenderer& text() { return *text_; }
    TextCache& textCache() { return *textCache_; }
    Input& input() { return *input_; }

    // Drawn behind everything inside the design area.
    Color clearColor{6, 24, 48, 255};
    // Read SDL events each frame (on with an SDL window; off in tests that drive Input).
    bool pumpSdlEvents = false;
    // Sees each SDL event first; returning true consumes it (e.g. the platform's focus and
    // quit handling).
    std::function<bool(const SDL_Event&)> eventFilter;
    // Pictures that are not packaged resources (downloaded assets), looked up by name.
    UiDrawContext::PictureLookup remotePictures;

    void pollEvents(Engine& engine) override;
    void render(Engine& engine) override;
    // Draws one frame now (render() calls it with the engine's scenes).
    void drawFrame(const std::vector<GameObject*>& roots);

    // The active scene's roots followed by the survivors'.
    static std::vector<GameObject*> sceneRoots(Engine& engine);
    static void sceneRoots(Engine& engine, std::vector<GameObject*>& out);

private:
    std::unique_ptr<RenderBackend> backend_;
    std::unique_ptr<TextRenderer> text_;
    std::unique_ptr<TextCache> textCache_;
    std::unique_ptr<Input> input_;
    const Resources* resources_;
    UiDrawContext::PackagedFiles packagedFiles_;
    std::vector<UiItem> items_;  // this frame's widgets, storage kept across frames
    std::vector<GameObject*> roots_;
};

}  // namespace engine
