#pragma once
// One channel of the sound player: its own sound source and the length of the last clip
// started on it.

#include <memory>

namespace engine {
class AudioSource;
}

struct AudioPlayData {
    std::unique_ptr<engine::AudioSource> audioSrc;
    // Length in seconds of the last clip started on this channel; 0 until then.
    float audioMax = 0.0f;

    AudioPlayData();
    explicit AudioPlayData(std::unique_ptr<engine::AudioSource> source);
    AudioPlayData(AudioPlayData&&) noexcept;
    AudioPlayData& operator=(AudioPlayData&&) noexcept;
    ~AudioPlayData();
};
