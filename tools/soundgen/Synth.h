#pragma once
// A small additive/subtractive synthesiser rendering mono 16-bit 44.1 kHz clips.
#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

constexpr int kRate = 44100;

enum class Wave { Sine, Square, Saw, Triangle, Noise };

struct Note {
    float start = 0;     // seconds
    float length = 0.2f; // seconds, before release
    float freq = 440;    // Hz at the start
    float freqEnd = 0;   // Hz at the end (0 = steady)
    Wave wave = Wave::Sine;
    float gain = 0.5f;
    float attack = 0.005f, decay = 0.05f, sustain = 0.7f, release = 0.1f;
    float vibrato = 0;   // depth in semitones
};

class Clip {
public:
    explicit Clip(float seconds);
    float seconds() const { return float(samples_.size()) / kRate; }
    // Adds the note; with `wrap` set, sound past the end continues at the start (seamless loops).
    void add(const Note& n, uint32_t seed = 1, bool wrap = false);
    void lowpass(float cutoffHz);
    void echo(float delay, float feedback, bool wrap = false);
    void normalise(float peak = 0.85f);
    void fadeOut(float seconds);
    bool writeWav(const std::string& path) const;

private:
    std::vector<float> samples_;
};

float midiHz(float note);

}  // namespace soundgen
