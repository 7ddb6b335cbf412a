// Cost of one frame of the busy play scene: four reels at full spin, fifteen fish, four
// medals hopping down the pins, a creature preview running and the conveyor moving. The
// whole client runs in-process against the reference server on 127.0.0.1 (the end-to-end
// client), enters a room, is brought into that state and kept there, then frames of 1/60 s
// are timed one by one:
//   update   engine frame with the null renderer
//   render   engine frame drawing through SDL (a hidden window: with SDL_VIDEODRIVER=offscreen
//            the accelerated renderer through EGL when there is one; a memory surface otherwise)
//
//   bench_play_frame [--mode update|render|both] [--frames N] [--warmup N] [--load K]
//
// --load K multiplies the scene's crowd: K x 4 medals, K x 15 fish (beyond the manager's
// fifteen the bench adds its own from the same templates), and a bubble emitter of K x 40
// particles a second (two seconds each). The normal load is K = 1 (no emitter added).
//
// Instructions per frame, repeatable: only measuredFrame() (the N timed frames, not the
// warm-up) is counted, total / N.
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='measuredFrame*'
//       --callgrind-out-file=play.cg bench_play_frame --mode update --frames 300
//   callgrind_annotate play.cg | head -40
//
// Frames are paced so the game clock never runs more than 20 times ahead of the wall clock:
// the server's pings (checked every 100 ms of wall time) then keep the link alive, as in the
// end-to-end tests. The pause between frames is not timed.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/Global.h"
#include "engine/anim/ParticleEmitter.h"
#include "engine/core/Engine.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/SdlRenderBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Random.h"
#include "engine/ui/UiSystem.h"
#include "play/DropperManager.h"
#include "play/Fish.h"
#include "play/FishManager.h"
#include "play/Game.h"
#include "play/WheelPnnel.h"
#include "play/YesiManager.h"
#include "play_e2e/PlayClient.h"

// Kept out of line and outside any namespace so callgrind can toggle on it by name; warm-up
// frames run through warmupFrame, so the count covers the timed frames only.
__attribute__((noinline)) void measuredFrame(engine::Engine& engine, double dt) { engine.runFrame(dt); }
__attribute__((noinline)) void warmupFrame(engine::Engine& engine, double dt) { engine.runFrame(dt); }

namespace {

using Clock = std::chrono::steady_clock;
using WS = Global::WHEEL_STATUS;

constexpr double kDt = 1.0 / 60.0;
constexpr int kMedals = 4;
constexpr int kParticlesPerSecond = 40;
// The girl crossing the scene: the larger creatures chase the fish away while they run.
constexpr int kCreature = 8;
constexpr float kHoldSpin = 1000.f;

struct Args {
    std::string mode = "both";
    int frames = 0;  // 0: 3000 for update, 600 for render
    int warmup = 120;
    int load = 1;
};

struct SceneCounts {
    int fish = 0, medals = 0, reelsSpinning = 0;
    bool creature = false;
};

SceneCounts counts() {
    SceneCounts c;
    if (FishManager::instance) c.fish = FishManager::instance->fishCount();
    if (DropperManager::instance) c.medals = static_cast<int>(DropperManager::instance->gameObject().childCount());
    if (YesiManager::instance) c.creature = YesiManager::instance->isRunning();
    if (WheelPnnel::instance)
        for (const Wheel& w : WheelPnnel::instance->wheelDb) c.reelsSpinning += w.wheelSpinType == WS::WHEEL_ING;
    return c;
}

// One more fish beside the manager's own, made as the manager makes them.
void addExtraFish(FishManager& fm, engine::Random& random) {
    const int idx = random.range(0, FishManager::kTemplates - 1);
    if (idx >= static_cast<int>(fm.fishObjFaps.size()) || !fm.fishObjFaps[idx]) return;
    engine::GameObject& obj = engine::GameObject::instantiate(*fm.fishObjFaps[idx], fm.gameObject());
    obj.transform().setLocalScale(FishManager::kFishScale);
    Fish* fish = obj.getComponent<Fish>();
    if (!fish) fish = &obj.addComponent<Fish>();
    fish->sortoderIdx = FishManager::kSlots;  // no manager slot: freeing it is a no-op
    fish->setTint(FishManager::fishTint());
    obj.setActive(true);
}

// Tops the scene back up between frames: reels held at full speed, medals refilled (the
// server ignores the landing reports of drops it never granted), a new creature once the
// last one has gone. Fish refill themselves up to fifteen; above that (load > 1) the bench
// adds one a frame up to its count.
void keepBusy(int load, engine::Random& random) {
    if (WheelPnnel* wheel = WheelPnnel::instance) {
        if (!wheel->nowSpinWheel) wheel->wheelStart();
        for (Wheel& w : wheel->wheelDb)
            if (w.wheelSpinType == WS::WHEEL_ING) w.moveTimer = kHoldSpin;
    }
    if (DropperManager* d = DropperManager::instance) {
        static int belt = 0;
        while (static_cast<int>(d->gameObject().childCount()) < kMedals * load) {
            d->coinDropStart(belt, 100);
            belt = (belt + 1) % 6;
        }
    }
    if (YesiManager* y = YesiManager::instance; y && !y->isRunning() && y->yesiTypeList.empty()) y->startYesi(kCreature);
    if (FishManager* fm = FishManager::instance; fm && load > 1 && fm->fishCount() >= FishManager::kSlots &&
                                                 fm->fishCount() < FishManager::kSlots * load)
        addExtraFish(*fm, random);
}

// The bubble emitter of loads above the normal one, under the scene's first root.
void addParticles(engine::Engine& engine, int load) {
    if (load <= 1) return;
    auto& roots = engine.scenes().activeScene().roots();
    if (roots.empty()) return;
    engine::GameObject& obj = roots.front()->createChild("BenchBubbles");
    auto& e = obj.addComponent<engine::ParticleEmitter>();
    e.rate = static_cast<float>(kParticlesPerSecond * load);
    e.lifetimeMin = e.lifetimeMax = 2;
    e.maxParticles = static_cast<std::size_t>(kParticlesPerSecond * load * 3);
    e.velocityMin = {-0.05f, 0.2f, 0};
    e.velocityMax = {0.05f, 0.4f, 0};
    e.play();
}

std::size_t particleCount(engine::Engine& engine) {
    std::size_t n = 0;
    for (auto& r : engine.scenes().activeScene().roots())
        for (auto* e : r->getComponentsInChildren<engine::ParticleEmitter>()) n += e->particles().size();
    return n;
}

double wallSeconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

struct Figures {
    double median = 0, p99 = 0, mean = 0, max = 0;
};

Figures summarise(std::vector<double> ms) {
    Figures f;
    if (ms.empty()) return f;
    std::sort(ms.begin(), ms.end());
    f.median = ms[ms.size() / 2];
    f.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    f.max = ms.back();
    for (double v : ms) f.mean += v;
    f.mean /= static_cast<double>(ms.size());
    return f;
}

// Runs `n` frames with the scene kept busy; returns each frame's time in ms.
std::vector<double> runFrames(play_e2e::PlayClient& c, int n, int load, bool warmup = false) {
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(n));
    const double minWall = kDt / play_e2e::PlayClient::kMaxSpeed;
    for (int i = 0; i < n; ++i) {
        keepBusy(load, c.eng().random());
        const double start = wallSeconds();
        (warmup ? warmupFrame : measuredFrame)(c.eng(), kDt);
        const double end = wallSeconds();
        ms.push_back((end - start) * 1e3);
        while (wallSeconds() < start + minWall) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return ms;
}

std::unique_ptr<engine::RenderBackend> sdlBackend(std::string& name) {
    engine::SdlRenderBackend::Options so;
    so.mode = engine::SdlRenderBackend::Mode::Hidden;
    std::string error;
    auto b = engine::SdlRenderBackend::create(so, &error);
    if (!b) {
        std::fprintf(stderr, "bench_play_frame: no hidden window (%s); drawing into memory\n", error.c_str());
        so.mode = engine::SdlRenderBackend::Mode::Surface;
        b = engine::SdlRenderBackend::create(so, &error);
    }
    if (!b) {
        std::fprintf(stderr, "bench_play_frame: no SDL renderer: %s\n", error.c_str());
        return nullptr;
    }
    name = b->rendererName() + (so.mode == engine::SdlRenderBackend::Mode::Surface ? " (memory surface)" : " (hidden window)");
    return b;
}

// One phase: a fresh client, into the room, busy, warmed up, then `frames` timed frames.
bool phase(const char* label, bool draw, int frames, int warmup, int load, double goalMs) {
    play_e2e::Options o;
    o.dt = kDt;
    std::string renderer = "null";
    if (draw) {
        o.makeBackend = [&renderer] { return sdlBackend(renderer); };
    }
    play_e2e::PlayClient c(o);
    if (!c.enter()) {
        std::fprintf(stderr, "bench_play_frame: could not enter the room\n");
        return false;
    }
    if (draw && renderer == "null") return false;
    // The fish templates load one after another and a fish joins every 1.5 s.
    c.runUntil([] { return FishManager::instance && FishManager::instance->fishCount() >= FishManager::kSlots; }, 40);
    addParticles(c.eng(), load);
    // Long enough for the extra fish (one a frame) to fill up as well.
    runFrames(c, warmup + FishManager::kSlots * (load - 1), load, true);
    const SceneCounts sc = counts();
    const std::size_t particles = particleCount(c.eng());
    const std::vector<double> ms = runFrames(c, frames, load);
    const Figures f = summarise(ms);
    const SceneCounts ec = counts();
    std::printf("%-8s renderer %s\n", label, renderer.c_str());
    std::printf("%-8s scene: load %dx, %d fish, %d medals, %zu particles, %d/4 reels at full spin, creature %s "
                "(after: %d fish, %d medals, %d reels, %s)\n",
                label, load, sc.fish, sc.medals, particles, sc.reelsSpinning, sc.creature ? "running" : "none", ec.fish,
                ec.medals, ec.reelsSpinning, ec.creature ? "running" : "none");
    std::printf("%-8s %d frames: median %.3f ms, p99 %.3f ms, mean %.3f ms, max %.3f ms (goal < %.1f ms)\n", label,
                frames, f.median, f.p99, f.mean, f.max, goalMs);
    // The slowest frames by index, to tell a one-off (a first texture, a loaded asset) from a trend.
    std::vector<std::size_t> idx(ms.size());
    for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    const std::size_t top = std::min<std::size_t>(3, idx.size());
    std::partial_sort(idx.begin(), idx.begin() + static_cast<std::ptrdiff_t>(top), idx.end(),
                      [&](std::size_t a, std::size_t b) { return ms[a] > ms[b]; });
    std::printf("%-8s slowest frames:", label);
    for (std::size_t i = 0; i < top; ++i) std::printf(" #%zu %.3f ms", idx[i], ms[idx[i]]);
    std::printf("\n");
    std::fflush(stdout);
    return true;
}

bool parse(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string k = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (k == "--mode" && v) {
            a.mode = v;
        } else if (k == "--frames" && v) {
            a.frames = std::atoi(v);
        } else if (k == "--warmup" && v) {
            a.warmup = std::atoi(v);
        } else if (k == "--load" && v) {
            a.load = std::atoi(v);
        } else {
            return false;
        }
        ++i;
    }
    return (a.mode == "update" || a.mode == "render" || a.mode == "both") && a.frames >= 0 && a.warmup >= 0 &&
           a.load >= 1 && a.load <= 64;
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    if (!parse(argc, argv, a)) {
        std::fprintf(stderr, "usage: bench_play_frame [--mode update|render|both] [--frames N] [--warmup N] [--load K]\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("BRINEWICK_LOG", "off", 0);
    bool ok = true;
    if (a.mode != "render") ok = phase("update", false, a.frames ? a.frames : 3000, a.warmup, a.load, 0.5) && ok;
    if (a.mode != "update") ok = phase("render", true, a.frames ? a.frames : 600, a.warmup, a.load, 16.7) && ok;
    return ok ? 0 : 1;
}
