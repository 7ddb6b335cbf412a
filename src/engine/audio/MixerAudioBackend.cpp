/*
 * Plays clips through SDL_mixer, mapping each voice to one mixer channel. Starting a voice claims
 * a free slot and stores its id and clip there. When the sound ends, the mixer's callback only
 * sets an atomic flag, and the next update() on the main thread frees the slot. The flags are
 * process-wide, so open() admits one backend at a time and the destructor gives that place back.
 */
#include "engine/audio/MixerAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <atomic>
#include "core/Log.h"

namespace engine {
namespace {

// Mix_ChannelFinished takes a plain function without user data, so the flags it sets
// live here. There is one mixer device per process, hence one backend at a time.
std::array<std::atomic<bool>, MixerAudioBackend::kChannels> g_channelFinished{};
// Claimed by exchange in open(); released when opening fails or the backend is destroyed.
std::atomic<bool> g_backendOpen{false};

void SDLCALL onChannelFinished(int channel) {
    // Audio thread (or inside Mix_HaltChannel on the caller's): only flag it.
    if (channel >= 0 && channel < MixerAudioBackend::kChannels)
        g_channelFinished[channel].store(true, std::memory_order_release);
}

// Undoes the subsystem init when the mixer will not open, so a second attempt with another driver
// starts afresh.
bool openDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) == 0)
        return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

int bytesPerSample(unsigned format) { return SDL_AUDIO_BITSIZE(format) / 8; }

}  // namespace

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::open() {
    // A second backend is refused while one is open, and Audio::create then falls back to the
    // silent one.
    if (g_backendOpen.exchange(true))
        return nullptr;
    Mix_Init(MIX_INIT_OGG);
    bool opened = openDevice();
    if (!opened) {
        Log::warn("audio: cannot open the audio device (", SDL_GetError(), "); using the dummy driver");
        // Override priority makes the hint win over an SDL_AUDIODRIVER environment variable.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        opened = openDevice();
    }
    if (!opened) {
        Log::error("audio: no audio output: ", SDL_GetError());
        Mix_Quit();
        g_backendOpen = false;
        return nullptr;
    }
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    // The device may have settled on values other than those requested, and clip lengths are
    // computed from the actual ones.
    Mix_QuerySpec(&frequency, &format, &channels);
    const char* driver = SDL_GetCurrentAudioDriver();
    for (auto& f : g_channelFinished)
        f = false;
    Mix_AllocateChannels(kChannels);
    Mix_ChannelFinished(onChannelFinished);
    return std::make_unique<MixerAudioBackend>(Key{}, driver ? driver : "?", frequency, format, channels);
}

MixerAudioBackend::MixerAudioBackend(Key, std::string driver, int frequency, unsigned format, int channels)
    : channels_(kChannels), driver_(std::move(driver)), frequency_(frequency), format_(format),
      outputChannels_(channels) {}

MixerAudioBackend::~MixerAudioBackend() {
    // Unhooked first, so that halting every channel does not call back into the flags.
    Mix_ChannelFinished(nullptr);
    Mix_HaltChannel(-1);
    channels_.clear();  // frees the clips after nothing plays them
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_backendOpen = false;
}

AudioClipPtr MixerAudioBackend::loadClip(const std::filesystem::path& file, std::string name) {
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    if (!chunk) {
        Log::warn("audio: cannot load ", file.string(), ": ", Mix_GetError());
        return nullptr;
    }
    // Mix_LoadWAV converts the sound to the output format, so its byte count divides by the
    // device's frame size and rate. For 16-bit stereo at 44100 Hz a frame is 4 bytes, and 176400
    // bytes last 1 second.
    double frameBytes = double(bytesPerSample(format_)) * outputChannels_;
    double length = frequency_ > 0 && frameBytes > 0 ? chunk->alen / frameBytes / frequency_ : 0.0;
    std::shared_ptr<void> data(chunk, [](void* c) { Mix_FreeChunk(static_cast<Mix_Chunk*>(c)); });
    return std::make_shared<AudioClip>(std::move(name), length, std::move(data));
}

VoiceId MixerAudioBackend::play(const AudioClipPtr& clip, bool loop, float volume) {
    if (!clip || !clip->data())
        return 0;
    for (int ch = 0; ch < kChannels; ++ch) {
        // A slot whose sound has ended still counts as taken until update() collects it.
        if (channels_[ch].voice != 0)
            continue;
        // Cleared before the channel starts: a very short clip could finish at once, and clearing
        // afterwards would lose its report and leave the slot taken.
        g_channelFinished[ch].store(false, std::memory_order_relaxed);
        // Adding 0.5 rounds to the nearest step of the mixer's 0..128 range: 0.7 gives 89.6 + 0.5,
        // cut to 90.
        Mix_Volume(ch, static_cast<int>(SDL_clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
        if (Mix_PlayChannel(ch, static_cast<Mix_Chunk*>(clip->data()), loop ? -1 : 0) < 0) {
            Log::warn("audio: cannot play ", clip->name(), ": ", Mix_GetError());
            return 0;
        }
        // The low 8 bits hold the channel and the rest a running count: count 5 on channel 3 gives
        // 5 * 256 + 3 = 1283. This needs kChannels to be at most 256.
        VoiceId id = (++generation_ << 8) | static_cast<VoiceId>(ch);
        // Storing the clip keeps its sample data alive while the mixer reads it.
        channels_[ch] = {id, clip};
        return id;
    }
    Log::warn("audio: all ", kChannels, " voices busy; ", clip->name(), " not played");
    return 0;
}

// Comparing the full id rejects stale voices: once channel 3 is reused, 1283 still decodes to 3
// but no longer matches the slot, so the newer sound is left alone.
int MixerAudioBackend::channelOf(VoiceId voice) const {
    if (voice == 0)
        return -1;
    int ch = static_cast<int>(voice & 0xff);
    return ch < kChannels && channels_[ch].voice == voice ? ch : -1;
}

// Also drops the slot's hold on the clip, which may free the sample data, so the channel must have
// finished first.
void MixerAudioBackend::release(int channel) {
    channels_[channel] = {};
}

void MixerAudioBackend::stop(VoiceId voice) {
    int ch = channelOf(voice);
    if (ch < 0)
        return;
    // Halting reports the channel finished before it returns; drop that report with it.
    Mix_HaltChannel(ch);
    g_channelFinished[ch].store(false, std::memory_order_relaxed);
    release(ch);
}

void MixerAudioBackend::setVolume(VoiceId voice, float volume) {
    int ch = channelOf(voice);
    if (ch >= 0)
        Mix_Volume(ch, static_cast<int>(SDL_clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
}

bool MixerAudioBackend::isPlaying(VoiceId voice) const {
    int ch = channelOf(voice);
    // A voice flagged as finished reports false at once, even before update() frees its slot.
    return ch >= 0 && !g_channelFinished[ch].load(std::memory_order_acquire) && Mix_Playing(ch);
}

// The exchange reads and clears the flag in one step, so one report frees a slot once.
void MixerAudioBackend::update(double) {
    for (int ch = 0; ch < kChannels; ++ch)
        if (channels_[ch].voice != 0 && g_channelFinished[ch].exchange(false, std::memory_order_acq_rel))
            release(ch);
}

}  // namespace engine
