#pragma once
// A sound output without a device, for tests and silent runs. Clip lengths come from the
// files' headers; voices advance by the time handed to update(), so playback follows the
// engine clock exactly.

#include "engine/audio/AudioBackend.h"

#include <unordered_map>

namespace engine {

class NullAudioBackend final : public AudioBackend {
public:
    AudioClipPtr loadClip(const std::filesystem::path& file, std::string name) override;
    VoiceId play(const AudioClipPtr& clip, bool loop, float volume) override;
    void stop(VoiceId voice) override;
    void setVolume(VoiceId voice, float volume) override;
    bool isPlaying(VoiceId voice) const override;
    void update(double dt) override;
    std::string name() const override { return "null"; }

    // A clip of the given length with no file behind it (tests).
    static AudioClipPtr makeClip(std::string name, double lengthSeconds);
    // The volume a voice plays at, or -1 when it does not play (tests).
    float volumeOf(VoiceId voice) const;
    size_t playingVoices() const { return voices_.size(); }

private:
    struct Voice {
        AudioClipPtr clip;
        bool loop;
        float volume;
        double elapsed = 0;
    };
    std::unordered_map<VoiceId, Voice> voices_;
    VoiceId next_ = 1;
};

}  // namespace engine
