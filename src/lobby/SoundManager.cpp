/*
 * Gives the game one player with a fixed set of channels, each owning an audio source. It is found
 * or made on the first call to instance(), and Play by name goes through the clip cache before
 * handing over to Play by clip. Channels are created lazily and only once, so several entry points
 * call makeChannels without caring which came first. Volume is one shared value, applied when a
 * sound starts or when allSoundVolumeSet pushes it to channels already playing.
 */
#include "lobby/SoundManager.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include "core/Log.h"

SoundManager* SoundManager::s_instance = nullptr;

SoundManager::SoundManager() = default;

// The pointer is cleared here as well as in onDestroy, so it cannot dangle if the component goes
// away without that call.
SoundManager::~SoundManager() {
    if (s_instance == this)
        s_instance = nullptr;
}

SoundManager* SoundManager::existing() { return s_instance; }

SoundManager& SoundManager::instance() {
    if (s_instance)
        return *s_instance;
    engine::Engine& e = engine::Engine::get();
    // One placed in the loaded scene is taken as the player.
    for (const auto& root : e.scenes().activeScene().roots())
        if (auto* found = root->getComponentInChildren<SoundManager>(true)) {
            // The channels are made here because the found component may not have been through
            // awake yet, and the caller may play at once.
            found->makeChannels();
            s_instance = found;
            found->gameObject().dontDestroyOnLoad();
            return *found;
        }
    engine::GameObject& go = e.scenes().activeScene().createObject("SoundManager");
    auto& made = go.addComponent<SoundManager>();
    made.makeChannels();
    s_instance = &made;
    go.dontDestroyOnLoad();
    return made;
}

// Does nothing once channels exist. A different audio device therefore has to be given through
// setAudio before the first call, since the sources are bound to it here.
void SoundManager::makeChannels() {
    if (!audioPlayData.empty())
        return;
    if (!audio_)
        audio_ = &engine::Audio::of(engine::Engine::get());
    audioPlayData.reserve(kChannels);
    for (int i = 0; i < kChannels; ++i)
        audioPlayData.emplace_back(std::make_unique<engine::AudioSource>(*audio_));
}

// A player that wakes while another is registered still gets channels but does not take its place.
void SoundManager::awake() {
    makeChannels();
    if (!s_instance)
        s_instance = this;
}

void SoundManager::onDestroy() {
    if (s_instance == this)
        s_instance = nullptr;
}

// With ten channels, 9 passes while 10 and -1 are logged and refused. isPlaying makes the same
// range test without a warning.
bool SoundManager::validChannel(int channel) const {
    if (channel >= 0 && channel < static_cast<int>(audioPlayData.size()))
        return true;
    Log::warn("sound: channel ", channel, " is not one of 0..", kChannels - 1, "; ignored");
    return false;
}

void SoundManager::Play(int channel, std::string_view filename, bool loop) {
    if (filename.empty())
        return;
    std::string name(filename);
    auto it = _audioClip.find(name);
    if (it == _audioClip.end()) {
        // Making the channels also sets audio_, which the load on the next line needs.
        makeChannels();
        // A missing sound is remembered as missing and not looked for again.
        it = _audioClip.emplace(name, audio_->loadClip("Sound/" + name)).first;
    }
    Play(channel, it->second, loop);
}

void SoundManager::Play(int channel, const std::shared_ptr<const engine::AudioClip>& clip, bool loop) {
    // This is also where a sound cached as missing ends: its entry is a null clip.
    if (!clip)
        return;
    makeChannels();
    if (!validChannel(channel))
        return;
    AudioPlayData& ch = audioPlayData[channel];
    ch.audioSrc->setVolume(default_volume);
    if (loop) {
        ch.audioSrc->setLoop(true);
        ch.audioSrc->setClip(clip);
        ch.audioSrc->play();
    } else {
        ch.audioSrc->playOneShot(clip);
    }
    // Only the latest clip's length is kept, even when one-shots overlap on the channel.
    ch.audioMax = static_cast<float>(clip->length());
}

void SoundManager::Stop(int channel) {
    if (validChannel(channel))
        audioPlayData[channel].audioSrc->stop();
}

void SoundManager::AllStop() {
    for (AudioPlayData& ch : audioPlayData)
        if (ch.audioSrc->isPlaying())
            ch.audioSrc->stop();
}

float SoundManager::getSoundLenth(int channel) const {
    return validChannel(channel) ? audioPlayData[channel].audioMax : 0.0f;
}

// Silent channels are skipped, because Play sets the volume again before every sound.
void SoundManager::allSoundVolumeSet() {
    for (AudioPlayData& ch : audioPlayData)
        if (ch.audioSrc->isPlaying())
            ch.audioSrc->setVolume(default_volume);
}

bool SoundManager::isPlaying(int channel) const {
    return channel >= 0 && channel < static_cast<int>(audioPlayData.size()) && audioPlayData[channel].audioSrc->isPlaying();
}

void SoundManager::update() {
    for (int ch = 0; ch < static_cast<int>(audioPlayData.size()); ++ch) {
        if (!OnSoundFinish[ch] || audioPlayData[ch].audioSrc->isPlaying())
            continue;
        // A copy: the callback usually removes itself while it runs.
        auto callback = OnSoundFinish[ch];
        callback(ch);
    }
}
