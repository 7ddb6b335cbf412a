/*
 * Plays voices by bookkeeping alone: play() enters a voice into voices_ under a new id, update()
 * ages it, and the entry goes when a voice that does not loop has run its clip's length or stop()
 * is called. Being in the map is what playing means, so an ended or unknown id needs no special
 * handling.
 */
#include "engine/audio/NullAudioBackend.h"

#include "engine/audio/SoundFileInfo.h"

#include <fstream>
#include <iterator>

namespace engine {

AudioClipPtr NullAudioBackend::loadClip(const std::filesystem::path& file, std::string name) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return nullptr;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The whole file was read because an OGG length comes from its last pages.
    auto length = soundFileLength(bytes);
    if (!length)
        return nullptr;
    return makeClip(std::move(name), *length);
}

AudioClipPtr NullAudioBackend::makeClip(std::string name, double lengthSeconds) {
    return std::make_shared<AudioClip>(std::move(name), lengthSeconds);
}

VoiceId NullAudioBackend::play(const AudioClipPtr& clip, bool loop, float volume) {
    if (!clip)
        return 0;
    // Ids start at 1, which leaves 0 free to mean that nothing was started.
    VoiceId id = next_++;
    voices_.emplace(id, Voice{clip, loop, volume});
    return id;
}

void NullAudioBackend::stop(VoiceId voice) { voices_.erase(voice); }

void NullAudioBackend::setVolume(VoiceId voice, float volume) {
    if (auto it = voices_.find(voice); it != voices_.end())
        it->second.volume = volume;
}

bool NullAudioBackend::isPlaying(VoiceId voice) const { return voices_.count(voice) != 0; }

float NullAudioBackend::volumeOf(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? -1.0f : it->second.volume;
}

void NullAudioBackend::update(double dt) {
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        // A clip of 1.0 s updated by 0.4 three times reaches 1.2 and ends on the third call.
        v.elapsed += dt;
        // A looping voice never ends; a clip of length 0 ends on the first update.
        if (!v.loop && v.elapsed >= v.clip->length())
            it = voices_.erase(it);
        else
            ++it;
    }
}

}  // namespace engine
