#pragma once
// One sound source: a main clip that it plays (looping or once) and any number of
// one-shots layered over it. It counts as playing while the main clip or any one-shot
// plays. The volume applies to everything the source plays, at once.
// Main thread only. A source that outlives its Audio service goes silent (no-op).

#include "engine/audio/AudioBackend.h"

#include <memory>
#include <vector>

namespace engine {

class Audio;

class AudioSource {
public:
    explicit AudioSource(Audio& audio);
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    void setClip(AudioClipPtr clip) { clip_ = std::move(clip); }
    const AudioClipPtr& clip() const { return clip_; }
    void setLoop(bool loop) { loop_ = loop; }
    bool loop() const { return loop_; }
    float volume() const { return volume_; }
    // Clamped to 0..1; changes what is playing now as well.
    void setVolume(float volume);

    // Starts the main clip from its beginning, replacing the one playing (one-shots go on).
    void play();
    // Plays `clip` once over whatever plays, at volume() * volumeScale.
    void playOneShot(const AudioClipPtr& clip, float volumeScale = 1.0f);
    // Stops the main clip and every one-shot.
    void stop();
    bool isPlaying() const;

private:
    struct OneShot {
        VoiceId voice;
        float scale;
    };
    std::weak_ptr<AudioBackend> backend_;
    AudioClipPtr clip_;
    bool loop_ = false;
    float volume_ = 1.0f;
    VoiceId main_ = 0;
    std::vector<OneShot> oneShots_;
};

}  // namespace engine
