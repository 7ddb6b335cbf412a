// soundgen: synthesises every sound the game plays into <out>/resources/Sound/<name>.wav.
//   soundgen --out CONTENT_DIR [--tables DIR] [--threads N]
// Row sounds are read from the score list table (column 5), so new names are picked up.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "Synth.h"

using namespace soundgen;

namespace {

// FNV-1a, relying on unsigned wraparound. A name hashes the same on every run, so its row sound
// stays the same; changing this would alter the row sounds.
uint32_t hashName(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// Fields not set here keep the Note defaults, including freqEnd = 0, which means a steady pitch.
Note tone(float start, float len, float midi, Wave w, float gain, float release = 0.15f) {
    Note n;
    n.start = start;
    n.length = len;
    n.freq = midiHz(midi);
    n.wave = w;
    n.gain = gain;
    n.release = release;
    return n;
}

// The 69 is only a placeholder, since both frequencies are replaced below. `f1` must be above 0,
// or add() holds `f0` instead of gliding.
Note sweep(float start, float len, float f0, float f1, Wave w, float gain, float release = 0.05f) {
    Note n = tone(start, len, 69, w, gain, release);
    n.freq = f0;
    n.freqEnd = f1;
    return n;
}

// A bright arpeggio chime, used by wins and row sounds.
void chime(Clip& c, float start, std::initializer_list<float> notes, float step, float gain) {
    float t = start;
    for (float m : notes) {
        // Each note lasts one and a half steps plus its release, so it rings into the next one.
        c.add(tone(t, step * 1.5f, m, Wave::Triangle, gain, 0.25f));
        // A quieter sine an octave up adds the brightness.
        c.add(tone(t, step, m + 12, Wave::Sine, gain * 0.4f, 0.2f));
        t += step;
    }
}

using Recipe = std::function<Clip()>;

// Each key becomes a file name, and main() also uses the keys to keep row sounds from replacing
// these. Recipes run on worker threads, so each builds its own Clip and touches no shared state.
std::map<std::string, Recipe> fixedSounds() {
    std::map<std::string, Recipe> r;
    r["btn"] = [] { Clip c(0.12f); c.add(sweep(0, 0.05f, 1400, 900, Wave::Sine, 0.6f)); c.add(tone(0.01f, 0.04f, 96, Wave::Triangle, 0.2f, 0.03f)); return c; };
    // A tap that comes too soon: a soft, low double blip.
    r["TapWait"] = [] { Clip c(0.16f); c.add(tone(0, 0.01f, 55, Wave::Sine, 0.25f, 0.05f)); c.add(tone(0.07f, 0.01f, 52, Wave::Sine, 0.2f, 0.06f)); return c; };
    r["spin"] = [] { Clip c(0.06f); c.add(sweep(0, 0.02f, 2400, 1800, Wave::Square, 0.3f, 0.02f)); return c; };
    r["Pin"] = [] { Clip c(0.18f); c.add(tone(0, 0.02f, 100, Wave::Sine, 0.5f, 0.14f)); c.add(tone(0, 0.02f, 107, Wave::Sine, 0.25f, 0.1f)); return c; };
    r["BetCrash"] = [] {
        Clip c(0.4f);
        c.add(sweep(0, 0.05f, 3000, 600, Wave::Noise, 0.4f, 0.1f));
        chime(c, 0.02f, {84, 88, 91}, 0.06f, 0.35f);
        return c;
    };
    r["WheelStop"] = [] { Clip c(0.25f); c.add(sweep(0, 0.03f, 220, 80, Wave::Sine, 0.8f, 0.15f)); c.add(sweep(0, 0.02f, 4000, 1000, Wave::Noise, 0.3f, 0.05f)); return c; };
    r["Bubble"] = [] {
        Clip c(1.5f);
        uint32_t s = 7;
        for (int i = 0; i < 18; ++i) {
            // The fixed seed makes the same bubbles on every run. The shifts skip the low bits,
            // which repeat quickly in this kind of generator. The first bubble gets t = 0.332 s
            // and f = 877 Hz; the latest possible start, 1.299 s, still ends inside the clip.
            s = s * 1103515245u + 12345u;
            float t = (s >> 16) % 1300 / 1000.f, f = 300 + (s >> 8) % 900;
            c.add(sweep(t, 0.05f, f, f * 2.2f, Wave::Sine, 0.35f, 0.03f));
        }
        c.add(sweep(0, 1.4f, 200, 1200, Wave::Noise, 0.12f, 0.1f));
        return c;
    };
    r["Thunder"] = [] {
        Clip c(2.0f);
        c.add(sweep(0, 0.1f, 8000, 2000, Wave::Noise, 0.9f, 0.2f));
        c.add(sweep(0.05f, 1.2f, 600, 60, Wave::Noise, 0.8f, 0.6f));
        c.add(sweep(0.05f, 0.8f, 80, 40, Wave::Sine, 0.6f, 0.5f));
        return c;
    };
    r["SubMarine"] = [] {
        Clip c(1.8f);
        for (int i = 0; i < 3; ++i) c.add(tone(i * 0.5f, 0.25f, 79, Wave::Sine, 0.4f, 0.3f));
        c.add(sweep(0, 1.6f, 60, 70, Wave::Saw, 0.2f, 0.2f));
        // Filtering comes last so that it softens the pings and the saw hum together.
        c.lowpass(1800);
        return c;
    };
    r["Missile"] = [] { Clip c(0.8f); c.add(sweep(0, 0.7f, 400, 3000, Wave::Noise, 0.7f, 0.1f)); c.add(sweep(0, 0.6f, 300, 900, Wave::Saw, 0.2f)); return c; };
    r["Explosion"] = [] {
        Clip c(1.6f);
        c.add(sweep(0, 0.05f, 6000, 3000, Wave::Noise, 1.0f, 0.1f));
        c.add(sweep(0, 1.0f, 1500, 80, Wave::Noise, 0.9f, 0.5f));
        c.add(sweep(0, 0.6f, 90, 30, Wave::Sine, 0.8f, 0.4f));
        return c;
    };
    r["Strike"] = [] {
        Clip c(1.2f);
        c.add(sweep(0, 0.04f, 9000, 5000, Wave::Noise, 1.0f, 0.3f));
        // `i * 3 % 7` is taken before the addition and gives 0, 3, 6, 2, 5, 1, so the notes are
        // scattered between 100 and 106 instead of climbing.
        for (int i = 0; i < 6; ++i) c.add(tone(0.02f + i * 0.05f, 0.03f, 100 + i * 3 % 7, Wave::Triangle, 0.3f, 0.3f));
        c.add(sweep(0, 0.3f, 120, 50, Wave::Sine, 0.7f, 0.2f));
        return c;
    };
    // The last chime note fades by about 1.4 s; the rest of the 2.2 s is room for the echo.
    r["Plankton"] = [] { Clip c(2.2f); chime(c, 0, {72, 76, 79, 84, 88, 91}, 0.18f, 0.3f); c.echo(0.25f, 0.35f); return c; };
    r["hepari"] = [] {
        Clip c(2.4f);
        // Notes start 0.45 s apart but last 0.5 s plus release, so they blend while rising from 67
        // to 73.
        for (int i = 0; i < 4; ++i) { Note n = tone(i * 0.45f, 0.5f, 67 + i * 2, Wave::Sine, 0.35f, 0.5f); n.vibrato = 0.4f; c.add(n); }
        c.echo(0.3f, 0.4f);
        return c;
    };
    r["Girl"] = [] {
        Clip c(2.5f);
        // The slow 0.3 s attack lets the chord swell in, with the chime entering as it reaches
        // full level.
        for (float m : {72.f, 76.f, 79.f, 83.f}) { Note n = tone(0, 1.8f, m, Wave::Sine, 0.22f, 0.6f); n.attack = 0.3f; n.vibrato = 0.15f; c.add(n); }
        chime(c, 0.3f, {84, 86, 88, 91}, 0.2f, 0.2f);
        return c;
    };
    r["Shark"] = [] {
        Clip c(2.5f);
        for (int i = 0; i < 6; ++i) {
            // Start times approach 1.4 s with shrinking gaps (0, 0.35, 0.61, 0.81...), so the
            // pulse speeds up.
            float t = 1.4f * (1 - std::pow(0.75f, float(i)));
            c.add(tone(t, 0.18f, 40, Wave::Saw, 0.5f, 0.1f));
            // The answering note also closes in, from 0.2 s behind the first to 0.1 s on the last
            // pass.
            c.add(tone(t + 0.2f - i * 0.02f, 0.18f, 41, Wave::Saw, 0.5f, 0.1f));
        }
        c.lowpass(900);
        return c;
    };
    r["Dolphin"] = [] {
        Clip c(1.6f);
        for (int i = 0; i < 5; ++i) c.add(sweep(i * 0.22f, 0.12f, 1800 + i * 200, 3200 + i * 300, Wave::Sine, 0.35f, 0.04f));
        chime(c, 0.6f, {79, 84, 88}, 0.15f, 0.25f);
        return c;
    };
    r["DragonBlue"] = [] {
        Clip c(2.5f);
        c.add(sweep(0, 1.6f, 80, 180, Wave::Saw, 0.4f, 0.6f));
        chime(c, 0.5f, {74, 78, 81, 86, 90}, 0.18f, 0.25f);
        c.lowpass(3500);
        return c;
    };
    r["Dragon"] = [] {
        Clip c(2.5f);
        c.add(sweep(0, 1.8f, 60, 140, Wave::Saw, 0.5f, 0.5f));
        c.add(sweep(0.2f, 1.2f, 300, 90, Wave::Noise, 0.5f, 0.4f));
        chime(c, 0.6f, {69, 72, 76, 81}, 0.22f, 0.3f);
        c.lowpass(3000);
        return c;
    };
    r["se_spin_die1"] = [] { Clip c(1.2f); for (int i = 0; i < 3; ++i) c.add(tone(i * 0.25f, 0.22f, 64 - i * 3, Wave::Square, 0.3f, 0.2f)); c.lowpass(2500); return c; };
    r["se_spin_jackpot"] = [] {
        Clip c(2.5f);
        chime(c, 0, {72, 76, 79, 84, 88, 91, 96}, 0.1f, 0.35f);
        // The held chord enters at 0.75 s, after the last arpeggio note has started at 0.6 s.
        for (float m : {72.f, 76.f, 79.f, 84.f}) c.add(tone(0.75f, 1.2f, m, Wave::Saw, 0.12f, 0.5f));
        for (int i = 0; i < 12; ++i) c.add(tone(0.8f + i * 0.09f, 0.05f, 96 + (i % 3) * 4, Wave::Sine, 0.15f, 0.1f));
        c.lowpass(6000);
        return c;
    };
    r["se_du_5win1"] = [] { Clip c(1.0f); chime(c, 0, {76, 79, 84}, 0.1f, 0.35f); c.add(tone(0.3f, 0.5f, 88, Wave::Triangle, 0.3f, 0.3f)); return c; };
    return r;
}

// Row sound for a name the score list gives: a chime whose length follows the run length
// hinted by the name's last digit (1..4), 1.2 to 2.8 s: long enough to see the win.
Clip rowSound(const std::string& name) {
    uint32_t h = hashName(name);
    // The last digit from 1 to 4 wins, and a name without one counts as a run of 1: "a2b3" gives
    // 3.
    int run = 1;
    for (char ch : name)
        if (ch >= '1' && ch <= '4') run = ch - '0';
    // The hash adds 0 to 0.2 s so that names with the same run can differ. A run of 3 lasts 2.0 to
    // 2.2 s, a run of 4 at most 2.6 s.
    float len = std::clamp(1.2f + 0.4f * (run - 1) + (h % 5) * 0.05f, 1.2f, 2.8f);
    Clip c(len);
    static const float scales[4][5] = {{72, 76, 79, 84, 88}, {74, 77, 81, 86, 89}, {71, 74, 79, 83, 86}, {69, 73, 76, 81, 85}};
    const float* sc = scales[h % 4];
    // Runs 1 to 4 give 4, 6, 8 or 10 notes.
    int notes = 2 + run * 2;
    // The notes start within the first 60% of the clip, leaving the rest for the closing chord and
    // the releases.
    float step = (len * 0.6f) / notes;
    for (int i = 0; i < notes; ++i) {
        // Past the fifth note the scale starts again an octave higher: i = 7 plays sc[2] + 12.
        float m = sc[i % 5] + 12 * (i / 5);
        c.add(tone(i * step, step * 1.4f, m, Wave::Triangle, 0.3f, 0.2f));
        c.add(tone(i * step, step, m + 12, Wave::Sine, 0.12f, 0.15f));
    }
    // Only longer runs get the chord. It starts at 60% of the clip and its release ends at 97%, so
    // it is not cut off.
    if (run >= 3) for (float m : {sc[0], sc[2], sc[4]}) c.add(tone(len * 0.6f, len * 0.25f, m, Wave::Saw, 0.08f, len * 0.12f));
    c.lowpass(7000);
    // Fading after the filter brings the very end close to zero, which avoids a click.
    c.fadeOut(0.08f);
    return c;
}

// 32 s seamless lobby loop: I-vi-IV-V in C at 90 bpm with pad, bass, a mallet arpeggio
// and a soft shaker; every tail wraps to the start so the loop point is inaudible.
Clip lobbyMusic() {
    // A beat is 0.667 s and a bar 2.667 s, so 12 bars make 32 s. Keep `bars` a multiple of 4, or
    // the loop point breaks the chord cycle.
    const float beat = 60.f / 90.f, bar = beat * 4;
    const int bars = 12;
    Clip c(bar * bars);
    const float chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    for (int b = 0; b < bars; ++b) {
        const float* ch = chords[b % 4];
        float t0 = b * bar;
        for (int k = 0; k < 3; ++k) {
            // The 0.8 s release overlaps the next bar's 0.4 s attack, so chords crossfade; the
            // last bar's release wraps into the first.
            Note pad = tone(t0, bar, ch[k], Wave::Triangle, 0.1f, 0.8f);
            pad.attack = 0.4f;
            pad.vibrato = 0.08f;
            c.add(pad, 1, true);
        }
        // The bass repeats the chord's first note two octaves down on every beat.
        for (int q = 0; q < 4; ++q) c.add(tone(t0 + q * beat, beat * 0.8f, ch[0] - 24, Wave::Sine, 0.3f, 0.1f), 2, true);
        for (int e = 0; e < 8; ++e) {
            // Odd bars lift their second half by another octave: in bar 1, e = 4 plays 60 + 12 +
            // 12 = 84.
            float m = ch[e % 3] + 12 + (e >= 4 ? 12 : 0) * (b % 2);
            c.add(tone(t0 + e * beat / 2, beat * 0.3f, m, Wave::Sine, 0.09f, 0.35f), 3, true);
        }
        // A different seed for each hit keeps the noise bursts from being identical; even steps
        // are louder and mark the beat.
        for (int e = 0; e < 8; ++e) c.add(sweep(t0 + e * beat / 2, 0.03f, 6000, 5000, Wave::Noise, e % 2 ? 0.03f : 0.05f, 0.04f), uint32_t(b * 8 + e), true);
    }
    // The delay is 0.5 s, three quarters of a beat. Wrapping feeds the end of the loop into its
    // start, so the echo does not vanish at the seam.
    c.echo(beat * 0.75f, 0.25f, true);
    c.lowpass(9000);
    return c;
}

// Collects the distinct usable names in file order. If the table can't be opened the list is
// empty, and main() still makes the other sounds.
std::vector<std::string> scoreListSounds(const std::string& tables) {
    std::vector<std::string> names;
    std::ifstream in(tables + "/ScoreList.txt", std::ios::binary);
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (header) { header = false; continue; }
        std::stringstream ss(line);
        std::string cell;
        for (int col = 0; std::getline(ss, cell, ','); ++col) {
            // Columns count from 0, so this is the sixth cell of the row.
            if (col != 5) continue;
            // Binary mode keeps the '\r' of Windows line endings; left in place, it would make a
            // name in the last column fail the check below.
            cell.erase(std::remove_if(cell.begin(), cell.end(), [](char ch) { return ch == '\r' || ch == ' ' || ch == '"'; }), cell.end());
            // The name becomes part of a file path, so only letters, digits, '_' and '-' pass: no
            // separators, no dots. The cast is needed because isalnum is undefined for negative
            // char values.
            bool safe = !cell.empty() && cell.size() < 64 &&
                        std::all_of(cell.begin(), cell.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-'; });
            // Many rows may share a sound; a repeated name would have two workers writing the same
            // file.
            if (safe && std::find(names.begin(), names.end(), cell) == names.end()) names.push_back(cell);
        }
    }
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, tables;
    int threads = 4;
    // Unknown options are skipped together with their value.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--out") out = v;
        else if (a == "--tables") tables = v;
        else if (a == "--threads") threads = std::max(1, std::atoi(v.c_str()));
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: soundgen --out CONTENT_DIR [--tables DIR] [--threads N]\n");
        return 2;
    }
    std::string dir = out + "/resources/Sound";
    std::error_code ec;
    // A failure here is not checked, but it surfaces below when the files can't be opened.
    std::filesystem::create_directories(dir, ec);
    std::vector<std::pair<std::string, Recipe>> jobs;
    auto fixed = fixedSounds();
    for (auto& [n, r] : fixed) jobs.push_back({n, r});
    jobs.push_back({"bgm_lobby", lobbyMusic});
    // Names with a recipe of their own keep it, and skipping them avoids two jobs for one path.
    // The lambda copies `n` because the list is gone by the time the workers run.
    if (!tables.empty())
        for (auto& n : scoreListSounds(tables))
            if (!fixed.count(n) && n != "bgm_lobby") jobs.push_back({n, [n] { return rowSound(n); }});
    std::atomic<size_t> next{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> pool;
    for (int k = 0; k < threads; ++k)
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < jobs.size();) {
                Clip c = jobs[i].second();
                // Recipes mix at any level, so loudness is evened out here, once per clip. The
                // music gets a lower peak and sits beneath the effects.
                c.normalise(jobs[i].first == "bgm_lobby" ? 0.6f : 0.85f);
                if (!c.writeWav(dir + "/" + jobs[i].first + ".wav")) {
                    std::fprintf(stderr, "soundgen: could not write %s\n", jobs[i].first.c_str());
                    ++failed;
                }
            }
        });
    for (auto& t : pool) t.join();
    std::printf("soundgen: %zu sounds\n", jobs.size());
    std::ofstream(out + "/sound.stamp") << jobs.size() << " sounds\n";
    // Any failed write makes the exit code 1, though the other sounds are still produced.
    return failed ? 1 : 0;
}
