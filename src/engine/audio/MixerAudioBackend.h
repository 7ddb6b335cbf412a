#pragma once
// Sound output over SDL2_mixer. Each voice takes one mixer channel; a channel is given out
// again only after the main thread has seen it finish, so a late "finished" report can
// never end a newer voice.
//
// Threads: the mixer reports finished channels on its audio thread; that report only sets
// an atomic flag per channel, which update() collects on the main thread.

#include "engine/audio/AudioBackend.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class MixerAudioBackend final : public AudioBackend {
public:
    static constexpr int kChannels = 64;

    // Opens the audio device; when it cannot be opened, opens SDL's dummy driver instead
    // (no sound, real-time playback). nullptr when even that fails. Only one may exist.
    static std::unique_ptr<MixerAudioBackend> open();
    ~MixerAudioBackend() override;

    AudioClipPtr loadClip(const std::filesystem::path& file, std::string name) override;
    VoiceId play(const AudioClipPtr& clip, bool loop, float volume) override;
    void stop(VoiceId voice) override;
    void setVolume(VoiceId voice, float volume) override;
    bool isPlaying(VoiceId voice) const override;
    void update(double dt) override;
    std::string name() const override { return "mixer:" + driver_; }

    // Made only by open(); the key keeps others from constructing one.
    class Key {
        friend class MixerAudioBackend;
        Key() = default;
    };
    MixerAudioBackend(Key, std::string driver, int frequency, unsigned format, int channels);

private:
    int channelOf(VoiceId voice) const;
    void release(int channel);

    struct Channel {
        VoiceId voice = 0;    // 0 = free
        AudioClipPtr clip;    // kept alive while the channel plays it
    };
    std::vector<Channel> channels_;
    std::string driver_;
    int frequency_;
    unsigned format_;
    int outputChannels_;
    std::uint64_t generation_ = 0;
};

}  // namespace engine
