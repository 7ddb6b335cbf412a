/*
 * Renders notes by summing enveloped oscillators into one mono float buffer, then shapes that
 * buffer and saves it as 16-bit WAV. The effects rewrite the samples in place, so their order
 * matters: a lowpass after normalising, for example, changes the peak again. Mixing has no limit,
 * and overlapping notes may pass 1.0 until the clip is normalised; writeWav clamps what still
 * exceeds it. The clip's length is fixed when it is built.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace soundgen {

constexpr double kTau = 6.283185307179586;

// The 0.01 s minimum keeps the buffer from being empty, which the modulo in add() relies on.
Clip::Clip(float seconds) : samples_(size_t(std::max(0.01f, seconds) * kRate), 0.f) {}

float midiHz(float note) { return 440.f * std::pow(2.f, (note - 69.f) / 12.f); }

void Clip::add(const Note& n, uint32_t seed, bool wrap) {
    size_t total = size_t((n.length + n.release) * kRate);
    size_t start = size_t(n.start * kRate);
    double phase = 0;
    // Xorshift would stay at zero forever if it started there; this mixing gives seeds 0 and 1
    // large, unlike states.
    uint32_t st = seed * 747796405u + 2891336453u;
    float lp = 0;
    for (size_t i = 0; i < total; ++i) {
        size_t idx = start + i;
        if (idx >= samples_.size()) {
            if (!wrap) break;
            idx %= samples_.size();
        }
        float t = float(i) / kRate;
        float env;
        if (t < n.attack) env = t / n.attack;
        else if (t < n.attack + n.decay) env = 1 - (1 - n.sustain) * (t - n.attack) / n.decay;
        else if (t < n.length) env = n.sustain;
        else env = n.sustain * std::max(0.f, 1 - (t - n.length) / std::max(n.release, 1e-3f));
        // The glide is even in pitch, not in Hz: from 400 to 1600 it passes 800 halfway. During
        // release k stays at 1, holding the end pitch.
        float k = std::min(1.f, t / std::max(n.length, 1e-3f));
        float f = n.freqEnd > 0 ? n.freq * std::pow(n.freqEnd / n.freq, k) : n.freq;
        if (n.vibrato > 0) f *= std::pow(2.f, n.vibrato * std::sin(float(kTau) * 5.5f * t) / 12.f);
        // Summing the phase step by step keeps the wave continuous while the pitch moves; dropping
        // whole cycles keeps it in 0..1.
        phase += f / kRate;
        phase -= std::floor(phase);
        float v;
        switch (n.wave) {
        case Wave::Sine: v = float(std::sin(kTau * phase)); break;
        case Wave::Square: v = phase < 0.5 ? 0.6f : -0.6f; break;
        case Wave::Saw: v = float(2 * phase - 1) * 0.6f; break;
        case Wave::Triangle: v = float(4 * std::fabs(phase - 0.5) - 1); break;
        default: {
            st ^= st << 13;
            st ^= st >> 17;
            st ^= st << 5;
            float white = (st & 0xffff) / 32767.5f - 1.f;
            // Noise pitch: a one-pole filter whose cutoff follows `f`.
            float a = std::min(1.f, f / 8000.f);
            lp += a * (white - lp);
            v = lp;
        }
        }
        samples_[idx] += v * env * n.gain;
    }
}

void Clip::lowpass(float cutoff) {
    float a = 1 - std::exp(-float(kTau) * cutoff / kRate), y = 0;
    for (auto& s : samples_) s = y += a * (s - y);
}

void Clip::echo(float delay, float fb, bool wrap) {
    size_t d = size_t(delay * kRate);
    if (d == 0 || d >= samples_.size()) return;
    // Reading samples that already carry echo makes the repeats decay as fb, fb², fb³.
    for (size_t i = d; i < samples_.size(); ++i) samples_[i] += samples_[i - d] * fb;
    if (wrap)
        for (size_t i = 0; i < d; ++i) samples_[i] += samples_[samples_.size() - d + i] * fb * 0.5f;
}

void Clip::normalise(float peak) {
    float m = 0;
    for (float s : samples_) m = std::max(m, std::fabs(s));
    // A silent clip is left as it is, avoiding a division by zero.
    if (m > 1e-6f)
        for (auto& s : samples_) s *= peak / m;
}

void Clip::fadeOut(float seconds) {
    size_t n = std::min(samples_.size(), size_t(seconds * kRate));
    for (size_t i = 0; i < n; ++i) samples_[samples_.size() - n + i] *= 1.f - float(i) / n;
}

bool Clip::writeWav(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    // Bytes go out lowest first, as WAV requires, whatever the host's byte order.
    auto u32 = [&](uint32_t v) { out.put(char(v)).put(char(v >> 8)).put(char(v >> 16)).put(char(v >> 24)); };
    auto u16 = [&](uint16_t v) { out.put(char(v)).put(char(v >> 8)); };
    uint32_t bytes = uint32_t(samples_.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header minus 8 gives 36.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    for (float s : samples_) u16(uint16_t(int16_t(std::lround(std::clamp(s, -1.f, 1.f) * 32767.f))));
    return bool(out);
}

}  // namespace soundgen
