#pragma once
// The one sound player of the run: ten channels (0..9), each a sound source of its own.
//
// Channels by convention: 0 buttons and interface, 5 lobby music / reel stop and event
// openings, 6 missiles and explosions, 7 the creature strike, 8 creature openings, 1..4 the
// winning row sounds by run length.
//
// Every frame, for each channel 0..9 in order that is silent and has an OnSoundFinish
// callback, the callback runs with the channel number; it keeps running every frame until
// its user removes it. Clips are loaded from "Sound/<name>" once and cached, a missing one
// too (so it is not looked for again). It survives scene changes. Main thread only.

#include "lobby/AudioPlayData.h"

#include "engine/scene/Component.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {
class Audio;
class AudioClip;
}  // namespace engine

class SoundManager : public engine::Component {
public:
    static constexpr int kChannels = 10;

    // The player: the one made earlier, else one found in the loaded scene, else a new
    // object "SoundManager" that survives scene changes. Needs a running engine.
    static SoundManager& instance();
    // The player if one exists, without making one (nullptr otherwise).
    static SoundManager* existing();

    SoundManager();
    ~SoundManager() override;

    float default_volume = 0.5f;
    std::vector<AudioPlayData> audioPlayData;
    std::array<std::function<void(int)>, kChannels> OnSoundFinish;
    std::unordered_map<std::string, std::shared_ptr<const engine::AudioClip>> _audioClip;

    // An empty name or one without a sound resource plays nothing.
    void Play(int channel, std::string_view filename, bool loop);
    // With loop: the channel's source loops the clip (replacing what it played). Without:
    // the clip plays once over whatever the channel plays. Both at default_volume; the
    // channel's audioMax becomes the clip's length. A null clip plays nothing.
    void Play(int channel, const std::shared_ptr<const engine::AudioClip>& clip, bool loop);
    void Stop(int channel);
    void AllStop();
    float getSoundLenth(int channel) const;
    // Sets every playing channel to default_volume.
    void allSoundVolumeSet();
    bool isPlaying(int channel) const;

    // Uses `audio` for the channels' sources (the engine's by default; tests pass their own).
    void setAudio(engine::Audio* audio) { audio_ = audio; }

    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    bool validChannel(int channel) const;
    void makeChannels();

    engine::Audio* audio_ = nullptr;
    static SoundManager* s_instance;
};
