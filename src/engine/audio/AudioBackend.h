#pragma once
// What a sound output must do: load clips, start voices and report whether they still play.
// A voice is one playing clip (looping or once); its id stays unique for the run, so a
// stale id simply reports "not playing". Main thread only.

#include "engine/audio/AudioClip.h"

#include <cstdint>
#include <filesystem>

namespace engine {

using VoiceId = std::uint64_t;  // 0 = no voice

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // The clip in `file` (WAV or OGG), or nullptr when it cannot be read.
    virtual AudioClipPtr loadClip(const std::filesystem::path& file, std::string name) = 0;
    // Starts `clip` at `volume` (0..1); 0 when it cannot play (no clip, no free voice).
    virtual VoiceId play(const AudioClipPtr& clip, bool loop, float volume) = 0;
    virtual void stop(VoiceId voice) = 0;
    virtual void setVolume(VoiceId voice, float volume) = 0;
    virtual bool isPlaying(VoiceId voice) const = 0;
    // Once a frame with the frame's unscaled time: collects voices that ended.
    virtual void update(double dt) = 0;
    // "null" or "mixer:<driver>".
    virtual std::string name() const = 0;
};

}  // namespace engine
