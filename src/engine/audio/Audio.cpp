/*
 * Puts one output backend and a copy of the resource lookup behind a single service. Creation
 * tries the real device when asked and otherwise settles on the silent backend, so a service made
 * by create() always has a backend. Clip loading resolves the path, filters by file type and
 * leaves decoding to the backend.
 */
#include "engine/audio/Audio.h"

#include "engine/assets/Resources.h"
#include "engine/audio/MixerAudioBackend.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/core/Engine.h"

#include <string>

namespace engine {

std::unique_ptr<Audio> Audio::create(Output output, const Resources* resources) {
    std::unique_ptr<AudioBackend> backend;
    if (output == Output::Device)
        backend = MixerAudioBackend::open();
    if (!backend)
        backend = std::make_unique<NullAudioBackend>();
    return std::make_unique<Audio>(std::move(backend), resources);
}

// The backend becomes shared here so that sources can watch it through weak handles without
// keeping it alive.
Audio::Audio(std::unique_ptr<AudioBackend> backend, const Resources* resources)
    : backend_(std::move(backend)), resources_(resources ? *resources : Resources()) {}

Audio::~Audio() = default;

Audio& Audio::of(Engine& engine) {
    if (Audio* audio = engine.findSystem<Audio>())
        return *audio;
    auto made = std::make_unique<Audio>(std::make_unique<NullAudioBackend>(), nullptr);
    return static_cast<Audio&>(engine.addSystem(std::move(made)));
}

void Audio::pump(Engine& engine) { update(engine.time().unscaledDeltaTime()); }

AudioClipPtr Audio::loadClip(std::string_view resourcePath) {
    if (resourcePath.empty())
        return nullptr;
    auto file = resources_.path(resourcePath);
    if (!file)
        return nullptr;
    auto ext = file->extension();
    if (ext != ".wav" && ext != ".ogg")
        return nullptr;
    // "Sound/btn" gives "btn". Without a slash rfind returns npos, and npos + 1 wraps to 0, which
    // keeps the whole path.
    std::string name(resourcePath.substr(resourcePath.rfind('/') + 1));
    return backend_->loadClip(*file, std::move(name));
}

}  // namespace engine
