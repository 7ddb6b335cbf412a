/*
 * Exercises sound-length parsing, voice counting, volume and clip loading, first against a silent
 * backend and then against SDL_mixer on SDL's dummy driver. On the silent backend time passes
 * through Audio::update, so those tests are exact and need no waiting. An AudioSource starts
 * voices through the Audio it was built on, and the tests look at the result from both ends:
 * isPlaying on the source, and voice count and volume on the backend. The mixer test has to sleep
 * between updates because its clip plays in real time.
 */
#include "TestFiles.h"

#include "engine/assets/Resources.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/MixerAudioBackend.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/SoundFileInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace engine;

namespace {

// Audio takes over the backend, so out is a borrowed pointer that is good only while audio lives.
// No Resources are passed, so tests using this get their clips from makeClip instead of loadClip.
struct NullAudio {
    NullAudioBackend* out;
    std::unique_ptr<Audio> audio;
    NullAudio() {
        auto backend = std::make_unique<NullAudioBackend>();
        // Must be read before the move below, which leaves backend empty.
        out = backend.get();
        audio = std::make_unique<Audio>(std::move(backend), nullptr);
    }
};

}  // namespace

TEST(SoundFileInfo, ReadsLengthsAndRefusesGarbage) {
    EXPECT_NEAR(*soundFileLength(testfiles::makeWav(0.5)), 0.5, 1e-3);
    EXPECT_NEAR(*soundFileLength(testfiles::makeWav(1.25, 8000)), 1.25, 1e-3);
    // 11025 sample bytes remain of a one-second file and the expected answer is 0.25 s, so the
    // length has to follow the bytes present and not the full second that was written.
    std::string truncated = testfiles::makeWav(1.0).substr(0, 44 + 11025);  // half the samples
    EXPECT_NEAR(*soundFileLength(truncated), 0.25, 1e-3);
    // OGG Vorbis: the rate from the identification header, the length from the last page.
    std::string ogg = std::string("OggS\0\x02", 6) + std::string(8, '\0') + std::string(14, '\0') + "\x01vorbis" +
                      std::string(4, '\0') + "\x02" + std::string("\x44\xac\0\0", 4) + std::string(40, '\0') +
                      std::string("OggS\0\x04", 6) + std::string("\x88\x58\x01\0\0\0\0\0", 8) +
                      std::string(14, '\0');
    EXPECT_NEAR(*soundFileLength(ogg), 2.0, 1e-6);  // 88200 samples at 44100 Hz
    // The explicit count of 12 keeps the zero bytes; without it the string would stop at "RIFF"
    // and repeat the case before it.
    for (std::string bad : {std::string(), std::string("RIFF"), std::string("RIFF\0\0\0\0WAVE", 12),
                            std::string("OggS"), std::string("not a sound at all")})
        EXPECT_FALSE(soundFileLength(bad)) << bad.size();
}

TEST(NullAudio, OneShotEndsAfterItsLengthOnTheEngineClock) {
    NullAudio a;
    AudioSource src(*a.audio);
    src.playOneShot(NullAudioBackend::makeClip("ping", 0.5));
    EXPECT_TRUE(src.isPlaying());
    // 0.3 s of the 0.5 s clip has passed, so it still plays; the next update brings the total to
    // 0.6 s, past its end.
    a.audio->update(0.3);
    EXPECT_TRUE(src.isPlaying());
    a.audio->update(0.3);
    EXPECT_FALSE(src.isPlaying());
}

TEST(NullAudio, LoopAndOneShotsCountAsPlayingUntilBothStop) {
    NullAudio a;
    AudioSource src(*a.audio);
    src.setClip(NullAudioBackend::makeClip("music", 1.0));
    src.setLoop(true);
    src.play();
    src.playOneShot(NullAudioBackend::makeClip("ping", 0.2));
    EXPECT_EQ(a.out->playingVoices(), 2u);
    // 100 updates of 0.05 s make 5 s: five rounds of the 1 s loop and well past the 0.2 s
    // one-shot.
    for (int i = 0; i < 100; ++i)
        a.audio->update(0.05);
    EXPECT_TRUE(src.isPlaying());           // the loop goes on after the one-shot ended
    EXPECT_EQ(a.out->playingVoices(), 1u);
    src.play();                             // replaces the loop, not adds another
    EXPECT_EQ(a.out->playingVoices(), 1u);
    src.stop();
    EXPECT_FALSE(src.isPlaying());
    EXPECT_EQ(a.out->playingVoices(), 0u);

    // Without the loop flag the main clip ends too.
    src.setLoop(false);
    src.play();
    // The update covers exactly the clip's length, so reaching the end already counts as finished.
    a.audio->update(1.0);
    EXPECT_FALSE(src.isPlaying());
}

TEST(NullAudio, VolumeAppliesToWhatPlaysNowAndIsClamped) {
    NullAudio a;
    AudioSource src(*a.audio);
    src.setVolume(0.5f);
    src.setClip(NullAudioBackend::makeClip("music", 1.0));
    src.setLoop(true);
    src.play();
    src.playOneShot(NullAudioBackend::makeClip("ping", 5.0), 0.5f);
    src.setVolume(0.8f);
    // Voices are numbered from 1 in the order they started. The source volume multiplies each
    // voice's own scale: 0.8 for the main clip, 0.8 * 0.5 = 0.4 for the one-shot.
    EXPECT_FLOAT_EQ(a.out->volumeOf(1), 0.8f);
    EXPECT_FLOAT_EQ(a.out->volumeOf(2), 0.4f);
    src.setVolume(3.0f);
    EXPECT_FLOAT_EQ(src.volume(), 1.0f);
    src.setVolume(-1.0f);
    EXPECT_FLOAT_EQ(src.volume(), 0.0f);
}

TEST(NullAudio, LoadsClipsFromResourcesAndRefusesMissingOrNonSound) {
    testfiles::ScratchDir dir("audio");
    testfiles::writeFile(dir.path() / "Sound/btn.wav", testfiles::makeWav(0.1));
    testfiles::writeFile(dir.path() / "Sound/broken.wav", "garbage");
    testfiles::writeFile(dir.path() / "Sound/text.txt", "hello");
    Resources res(dir.path());
    auto audio = Audio::create(Audio::Output::Null, &res);
    // Resource names carry no file extension, and the clip is named after the last part of the
    // path.
    auto clip = audio->loadClip("Sound/btn");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "btn");
    EXPECT_NEAR(clip->length(), 0.1, 1e-3);
    // In order: no such file, a .wav without sound data, a file that is not a sound, an empty
    // name, and a path climbing out of the resource folder.
    for (const char* missing : {"Sound/none", "Sound/broken", "Sound/text", "", "../Sound/btn"})
        EXPECT_FALSE(audio->loadClip(missing)) << missing;
}

// A real SDL_mixer run on the dummy driver, which plays in real time: the clip must report
// its length, play, and be seen as finished once the audio thread is done with it.
TEST(MixerAudio, PlaysAGeneratedWavOnTheDummyDriver) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    testfiles::ScratchDir dir("mixer");
    testfiles::writeFile(dir.path() / "Sound/beep.wav", testfiles::makeWav(0.2));
    Resources res(dir.path());
    auto audio = Audio::create(Audio::Output::Device, &res);
    ASSERT_NE(audio->backend().name(), "null");
    EXPECT_FALSE(MixerAudioBackend::open()) << "only one mixer backend at a time";

    auto clip = audio->loadClip("Sound/beep");
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->length(), 0.2, 0.01);

    AudioSource src(*audio);
    src.playOneShot(clip);
    EXPECT_TRUE(src.isPlaying());
    // Bounds the wait, so a voice that never ends fails the test instead of hanging it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (src.isPlaying() && std::chrono::steady_clock::now() < deadline) {
        audio->update(0.01);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(src.isPlaying());

    // A loop keeps playing until stopped; the freed channel is given out again.
    src.setClip(clip);
    src.setLoop(true);
    src.play();
    // 40 sleeps of 10 ms last at least 0.4 s, twice the clip's length, so a clip that did not loop
    // would be over.
    for (int i = 0; i < 40; ++i) {
        audio->update(0.01);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(src.isPlaying());
    src.stop();
    audio->update(0.01);
    EXPECT_FALSE(src.isPlaying());
    // Starts twice as many voices as there are channels. If stop() kept its channel, the pool
    // would be used up halfway and the last one-shot would find none.
    for (int i = 0; i < MixerAudioBackend::kChannels * 2; ++i) {
        src.playOneShot(clip);
        src.stop();
    }
    src.playOneShot(clip);
    EXPECT_TRUE(src.isPlaying()) << "stopped voices must give their channels back";
}
