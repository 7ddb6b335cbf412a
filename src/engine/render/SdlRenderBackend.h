#pragma once
#include <memory>
#include <string>

#include "engine/render/RenderBackend.h"

struct SDL_Window;
struct SDL_Renderer;

namespace engine {

// SDL2 drawing: a resizable window (or a hidden one / a plain surface for headless runs),
// the accelerated renderer when there is one, the software renderer otherwise.
class SdlRenderBackend final : public RenderBackend {
public:
    enum class Mode {
        Window,   // visible, resizable window
        Hidden,   // hidden window: with SDL_VIDEODRIVER=offscreen this is accelerated through EGL
        Surface,  // software renderer on a memory surface; needs no video driver at all
    };
    struct Options {
        Mode mode = Mode::Window;
        int width = 450;
        int height = 800;
        std::string title = "Brinewick";
        bool preferSoftware = false;
    };

    // Returns nullptr (with `error` filled) when SDL cannot give a renderer.
    static std::unique_ptr<SdlRenderBackend> create(const Options& options, std::string* error = nullptr);
    ~SdlRenderBackend() override;

    void beginFrame(Color clear) override;
    void endFrame() override;
    bool beginPartialFrame() override;
    void keepFrames(bool keep) override;
    void beginRegion(Color clear, const PixelRect& region) override;
    TextureHandle* texture(const std::string& file) override;
    TextureHandle* textureFromSurface(const std::string& key, SDL_Surface* surface) override;
    TextureHandle* findTexture(const std::string& key) const override;
    void releaseTexture(const std::string& key) override;
    void drawQuad(const TextureHandle* tex, const RenderVertex (&corners)[4], Color tint) override;
    void setClip(const ClipRect* rect) override;
    bool captureFrame(FrameImage& out) override;

    SDL_Window* window() const;
    SDL_Renderer* sdlRenderer() const;
    // "opengl", "software", ... as SDL names the renderer in use.
    std::string rendererName() const;
    // Re-reads the output size (call on SDL_WINDOWEVENT_SIZE_CHANGED).
    void refreshWindowSize();

private:
    SdlRenderBackend();
    void clearArea(Color clear, const PixelRect& area);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
