/*
 * Plays a main clip and layered one-shots by holding voice ids on a backend it does not own. Each
 * operation locks the weak handle first and does nothing audible when the backend is gone. Ids of
 * ended voices may linger, because the backend treats them as not playing.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/Audio.h"

#include <algorithm>

namespace engine {

AudioSource::AudioSource(Audio& audio) : backend_(audio.backendHandle()) {}

AudioSource::~AudioSource() { stop(); }

void AudioSource::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    auto out = backend_.lock();
    if (!out)
        return;
    out->setVolume(main_, volume_);
    // Each one-shot keeps its own scale so it can be recomputed: source volume 0.5 with scale 0.5
    // gives 0.25.
    for (const OneShot& s : oneShots_)
        out->setVolume(s.voice, volume_ * s.scale);
}

void AudioSource::play() {
    auto out = backend_.lock();
    if (!out)
        return;
    out->stop(main_);
    main_ = clip_ ? out->play(clip_, loop_, volume_) : 0;
}

void AudioSource::playOneShot(const AudioClipPtr& clip, float volumeScale) {
    auto out = backend_.lock();
    if (!clip || !out)
        return;
    // Ended one-shots are dropped only here and in stop(), which keeps the list from growing with
    // every sound played.
    std::erase_if(oneShots_, [&](const OneShot& s) { return !out->isPlaying(s.voice); });
    float scale = std::clamp(volumeScale, 0.0f, 1.0f);
    if (VoiceId v = out->play(clip, false, volume_ * scale))
        oneShots_.push_back({v, scale});
}

void AudioSource::stop() {
    if (auto out = backend_.lock()) {
        out->stop(main_);
        for (const OneShot& s : oneShots_)
            out->stop(s.voice);
    }
    // The ids are forgotten even when the backend is gone.
    main_ = 0;
    oneShots_.clear();
}

bool AudioSource::isPlaying() const {
    auto out = backend_.lock();
    if (!out)
        return false;
    if (out->isPlaying(main_))
        return true;
    return std::any_of(oneShots_.begin(), oneShots_.end(), [&](const OneShot& s) { return out->isPlaying(s.voice); });
}

}  // namespace engine
