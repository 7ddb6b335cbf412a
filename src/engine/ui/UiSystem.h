#pragma once
// The UI's place in the frame loop: draws the active scene and the survivors through a
// RenderBackend (render hook) and, with an SDL window, turns SDL events into input
// (pollEvents hook). Owns the backend, the text renderer and cache and the Input.
//
//   auto& ui = static_cast<UiSystem&>(engine.addSystem(std::make_unique<UiSystem>(std::move(backend))));
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
class FrameRecorder;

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

    // Draw every frame even when it equals the one on screen (and never let the loop idle).
    bool alwaysRender = false;
    // Seconds between frames while the window is hidden, and while it is out of focus.
    double hiddenFrameSeconds = 0.15;
    double unfocusedFrameSeconds = 0.05;
    // Seconds between frames while only ambient animation loops change the picture (a
    // button's shake reads as well at 30 frames a second, and costs half).
    double ambientFrameSeconds = 1.0 / 30;

    void pollEvents(Engine& engine) override;
    // Draws the scenes when the frame differs from the one on screen (or a screenshot is
    // due, or the window was uncovered); nothing while the window is hidden.
    void render(Engine& engine) override;
    double idleFor(Engine& engine) override;
    double throttle(Engine& engine) override;
    bool waitForEvents(double seconds) override;
    // Draws one frame now, whatever is on screen.
    void drawFrame(const std::vector<GameObject*>& roots);
    // The next render() draws even an unchanged frame, and in full.
    void requestRedraw();

    bool windowVisible() const { return windowVisible_; }
    // Frames render() has handed to the backend since the start.
    std::uint64_t framesDrawn() const { return framesDrawn_; }

    // The active scene's roots followed by the survivors'.
    static std::vector<GameObject*> sceneRoots(Engine& engine);
    static void sceneRoots(Engine& engine, std::vector<GameObject*>& out);

private:
    std::unique_ptr<RenderBackend> backend_;
    std::unique_ptr<TextRenderer> text_;
    std::unique_ptr<TextCache> textCache_;
    std::unique_ptr<Input> input_;
    void drawInto(RenderBackend& target, const std::vector<GameObject*>& roots);
    void trackWindow(const SDL_Event& ev);

    const Resources* resources_;
    UiDrawContext::PackagedFiles packagedFiles_;
    std::vector<UiItem> items_;  // this frame's widgets, storage kept across frames
    std::vector<GameObject*> roots_;
    std::unique_ptr<FrameRecorder> recorder_;
    std::optional<std::uint64_t> shownSignature_;  // of the frame on screen
    bool frameChanged_ = true;                     // the last render() drew
    bool hadEvents_ = false;                       // this frame's pollEvents saw input
    bool windowVisible_ = true;
    bool windowFocused_ = true;
    std::uint64_t framesDrawn_ = 0;
};

}  // namespace engine
