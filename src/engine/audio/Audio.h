#pragma once
// The engine's sound service: one output backend plus clip loading from packaged
// resources ("Sound/btn" -> resources/Sound/btn.wav or .ogg). It is an engine system: its
// pump hook collects ended voices (and advances the null backend) with the unscaled frame
// time. Main thread only.

#include "engine/assets/Resources.h"
#include "engine/audio/AudioBackend.h"
#include "engine/core/EngineSystem.h"

#include <memory>
#include <string_view>

namespace engine {

class Audio final : public EngineSystem {
public:
    enum class Output { Null, Device };

    // `resources` is copied; nullptr means the default packaged-resource folder.
    // Device: SDL_mixer on the sound card, or its dummy driver when none opens; falls back
    // to the null backend when SDL audio is unusable altogether.
    static std::unique_ptr<Audio> create(Output output, const Resources* resources);
    Audio(std::unique_ptr<AudioBackend> backend, const Resources* resources);
    ~Audio() override;

    // The engine's audio; when none was added, a silent (null) one is added first.
    static Audio& of(Engine& engine);

    // The clip of a resource path, or nullptr when it is missing or unreadable. Not cached:
    // callers keep what they load.
    AudioClipPtr loadClip(std::string_view resourcePath);

    void update(double unscaledDt) { backend_->update(unscaledDt); }
    void pump(Engine& engine) override;
    AudioBackend& backend() { return *backend_; }
    // Sources hold this so that a source outliving the service is harmless.
    std::weak_ptr<AudioBackend> backendHandle() const { return backend_; }
    void setResources(const Resources& resources) { resources_ = resources; }

private:
    std::shared_ptr<AudioBackend> backend_;
    Resources resources_;
};

}  // namespace engine
