/*
 * Drives the sound player through a real engine whose audio output is a null backend, so voices,
 * volumes and playing state can be read without a sound device. The fixture writes short silent
 * clips to a scratch folder before each test and deletes the folder afterwards. Clips advance only
 * while frames() runs the engine, so tests that wait for a sound to end count frames, not real
 * time. Checks look at both ends: the player's own channel state and the voices the backend holds.
 */
#include "lobby/SoundManager.h"

#include "engine/assets/Resources.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace engine;

namespace {

// Mono 16-bit silent WAV of the given length.
std::string silentWav(double seconds, int rate = 8000) {
    auto le = [](std::string& s, std::uint32_t v, int bytes) {
        // Lowest byte first, as WAV requires: a rate of 8000 (0x1F40) written in four bytes comes
        // out as 40 1F 00 00.
        for (int i = 0; i < bytes; ++i)
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    // Two bytes per sample. The cast comes before the doubling, so the size is a whole number of
    // samples: 0.1 s at 8000 Hz is 800 samples, 1600 bytes.
    std::uint32_t dataBytes = static_cast<std::uint32_t>(seconds * rate) * 2;
    std::string w = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36.
    le(w, 36 + dataBytes, 4);
    w += "WAVEfmt ";
    // The order is fixed by the format: chunk length, PCM tag, channels, rate, bytes per second,
    // bytes per frame, bits per sample.
    for (auto [v, n] : {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {std::uint32_t(rate), 4}, {std::uint32_t(rate) * 2, 4},
                        {2u, 2}, {16u, 2}})
        le(w, v, n);
    w += "data";
    le(w, dataBytes, 4);
    w.append(dataBytes, '\0');
    return w;
}

// An engine with a null audio output reading sounds from a scratch resource folder.
class SoundFixture : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "bw-sound-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so it needs a writable buffer and not a literal.
        root_ = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(root_ / "Sound");
        for (auto [name, seconds] : {std::pair{"btn", 0.1}, {"bgm", 2.0}, {"se_line3", 0.5}})
            std::ofstream(root_ / "Sound" / (std::string(name) + ".wav"), std::ios::binary) << silentWav(seconds);
        Resources res(root_);
        auto backend = std::make_unique<NullAudioBackend>();
        // Taken before the move, since the Audio system owns the backend from then on. The pointer
        // is good only while engine_ lives.
        out_ = backend.get();
        engine_.addSystem(std::make_unique<Audio>(std::move(backend), &res));
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code form does not throw when the folder cannot be removed.
        std::filesystem::remove_all(root_, ec);
    }
    void frames(int n, double dt = 0.02) {
        for (int i = 0; i < n; ++i)
            engine_.runFrame(dt);
    }
    SoundManager& sm() { return SoundManager::instance(); }

    std::filesystem::path root_;
    Engine engine_;
    NullAudioBackend* out_ = nullptr;
};

}  // namespace

TEST_F(SoundFixture, InstanceIsOneSurvivingObjectWithTenSilentChannels) {
    SoundManager& a = sm();
    EXPECT_EQ(&a, &SoundManager::instance());
    EXPECT_EQ(a.gameObject().name(), "SoundManager");
    EXPECT_FLOAT_EQ(a.default_volume, 0.5f);
    ASSERT_EQ(a.audioPlayData.size(), 10u);
    for (int ch = 0; ch < 10; ++ch) {
        EXPECT_FLOAT_EQ(a.getSoundLenth(ch), 0.0f);
        EXPECT_FALSE(a.isPlaying(ch));
    }
    engine_.scenes().registerScene("Next", [](Scene&) {});
    engine_.scenes().loadScene("Next");
    frames(2);
    EXPECT_EQ(&SoundManager::instance(), &a);  // kept across the scene change
}

// The component is added before instance() is first called in this test; the player must adopt it
// and not create a second one.
TEST_F(SoundFixture, TakesThePlayerAlreadyInTheScene) {
    GameObject& placed = engine_.scenes().activeScene().createObject("Audio");
    auto& mine = placed.addComponent<SoundManager>();
    EXPECT_EQ(&SoundManager::instance(), &mine);
}

TEST_F(SoundFixture, LoopThenOneShotOnOneChannelPlaysBoth) {
    sm().Play(5, "bgm", true);
    frames(1);
    sm().Play(5, "se_line3", false);
    // A one-shot does not cut off the loop on its channel, so two voices sound.
    EXPECT_EQ(out_->playingVoices(), 2u);
    EXPECT_NEAR(sm().getSoundLenth(5), 0.5, 1e-3);  // the last clip started
    frames(50);                                      // 1 s: the one-shot is over
    EXPECT_EQ(out_->playingVoices(), 1u);
    EXPECT_TRUE(sm().isPlaying(5));
    sm().Play(5, "bgm", true);                       // a new loop replaces the old one
    EXPECT_EQ(out_->playingVoices(), 1u);
    sm().Stop(5);
    EXPECT_FALSE(sm().isPlaying(5));
}

TEST_F(SoundFixture, MissingSoundsPlayNothingAndAreNotLookedForAgain) {
    sm().Play(0, "", false);
    sm().Play(0, "nothing", false);
    sm().Play(0, std::shared_ptr<const AudioClip>(), true);
    EXPECT_EQ(out_->playingVoices(), 0u);
    // Checked before the lookup below, because operator[] would itself insert a null entry and
    // hide a miss that was never cached.
    ASSERT_TRUE(sm()._audioClip.count("nothing"));
    EXPECT_EQ(sm()._audioClip["nothing"], nullptr);
    // Even if the file appears later, the cached miss stands.
    std::ofstream(root_ / "Sound/nothing.wav", std::ios::binary) << silentWav(0.1);
    sm().Play(0, "nothing", false);
    EXPECT_EQ(out_->playingVoices(), 0u);
    // Found clips are loaded once and shared.
    sm().Play(0, "btn", false);
    auto first = sm()._audioClip["btn"];
    sm().Play(1, "btn", false);
    EXPECT_EQ(sm()._audioClip["btn"], first);
    // A channel outside 0..9 is ignored, not a crash.
    sm().Play(10, "btn", false);
    sm().Play(-1, "btn", true);
    sm().Stop(42);
    EXPECT_EQ(sm().getSoundLenth(99), 0.0f);
    // One voice each from channels 0 and 1. No frame has run, so neither has ended, and the
    // out-of-range calls added none.
    EXPECT_EQ(out_->playingVoices(), 2u);
}

TEST_F(SoundFixture, FinishCallbackRunsEverySilentFrameUntilRemoved) {
    SoundManager& s = sm();
    std::vector<int> calls;
    s.Play(3, "se_line3", false);
    s.OnSoundFinish[3] = [&](int ch) { calls.push_back(ch); };
    frames(10);  // 0.2 s: still playing
    EXPECT_TRUE(calls.empty());
    // 30 frames of 0.02 s make 0.6 s in all. The frame that notices the end is not pinned down, so
    // later checks compare against the count reached here.
    frames(20);  // past 0.5 s
    size_t afterEnd = calls.size();
    EXPECT_GE(afterEnd, 1u);
    frames(3);
    EXPECT_EQ(calls.size(), afterEnd + 3);  // again every frame
    EXPECT_EQ(calls.front(), 3);

    // Set on a silent channel: called on the next frame; removing itself stops it.
    int runs = 0;
    s.OnSoundFinish[7] = [&](int ch) {
        ++runs;
        // The callback clears its own slot while it is running, so the code that calls it must
        // cope with that.
        s.OnSoundFinish[ch] = nullptr;
    };
    frames(1);
    EXPECT_EQ(runs, 1);
    frames(3);
    EXPECT_EQ(runs, 1);
}

TEST_F(SoundFixture, VolumeChangesReachPlayingChannelsAndLaterPlays) {
    SoundManager& s = sm();
    s.Play(5, "bgm", true);
    s.default_volume = 0.2f;
    // Setting default_volume alone leaves a running source at 0.5; allSoundVolumeSet carries the
    // new value to it.
    EXPECT_FLOAT_EQ(s.audioPlayData[5].audioSrc->volume(), 0.5f);
    s.allSoundVolumeSet();
    EXPECT_FLOAT_EQ(s.audioPlayData[5].audioSrc->volume(), 0.2f);
    EXPECT_FLOAT_EQ(out_->volumeOf(1), 0.2f);
    s.Play(0, "btn", false);
    // Voices are numbered from 1 in starting order, so this is btn. It gets 0.2 without another
    // allSoundVolumeSet call.
    EXPECT_FLOAT_EQ(out_->volumeOf(2), 0.2f);

    s.AllStop();
    for (int ch = 0; ch < 10; ++ch)
        EXPECT_FALSE(s.isPlaying(ch));
}
