// Cost of one headless frame with many objects, and of the tween and routine phases.

#include "engine/anim/TweenManager.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/RoutineScheduler.h"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

// Times Engine::runFrame at a fixed 1/60 s step over scenes built before the loop. One benchmark
// spreads per-object update() calls over a tree, the other keeps a tween and a coroutine alive on
// each object, so the load stays the same from frame to frame.
struct Spinner : Component {
    void update() override { transform().setLocalRotation(transform().localRotation() + 1); }
};

// N objects in a two-level tree, each with one updating component.
void BM_FrameWithObjects(benchmark::State& state) {
    Engine e;
    const int n = static_cast<int>(state.range(0));
    auto& root = e.scenes().activeScene().createObject("root");
    // Groups of ten: Arg(100) makes 10 groups and 100 spinners. An n that is no multiple of ten
    // would create fewer objects than the n counted below.
    for (int i = 0; i < n / 10; ++i) {
        auto& group = root.createChild("g");
        for (int k = 0; k < 10; ++k) group.createChild("o").addComponent<Spinner>();
    }
    // One untimed frame keeps first-frame work out of the loop.
    e.runFrame(1.0 / 60);
    for (auto _ : state) e.runFrame(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameWithObjects)->Arg(100)->Arg(1000)->Arg(5000);

void BM_TweensAndRoutines(benchmark::State& state) {
    Engine e;
    const int n = static_cast<int>(state.range(0));
    auto& s = e.scenes().activeScene();
    auto loop = []() -> Routine {
        for (;;) co_await NextFrame();
    };
    for (int i = 0; i < n; ++i) {
        auto& o = s.createObject("t");
        e.tweens().localMove(o, {100, 0, 0}, 1e6f).setLoops(-1);
        e.routines().start(o, loop());
    }
    for (auto _ : state) e.runFrame(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TweensAndRoutines)->Arg(100)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
