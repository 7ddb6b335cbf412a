// Resident memory of the play scene over many wheel cycles. The whole client runs in-process
// against the reference server on 127.0.0.1 (the end-to-end client, null renderer and null
// audio), enters room 100 with spin credit for every cycle and plenty of medals, and plays
// the dropper and the wheel on auto play until the wanted number of wheel cycles has ended.
//
//   bench_play_memory [--cycles N] [--early N] [--speed X] [--every N]
//
// Prints one figure per line, "name value", for scripts to read:
//   rss_enter_kib      VmRSS once in the room (KiB)
//   rss_early_kib      VmRSS after --early cycles (default 50)
//   rss_end_kib        VmRSS after --cycles cycles (default 500)
//   growth_kib         rss_end_kib - rss_early_kib
//   heap_*_kib         the same three points as allocated heap bytes (malloc's own count:
//                      tells a true leak from pages the allocator merely keeps)
//   cycles, simulated_s (game time since entering), wall_s (the whole run), speed
//   reconnects         link drops seen by the play scene; 0 expected, else the run fails
//   ping_holds         times the clock waited for a late server ping (see below)
// and, every --every cycles, a "trace" line with the cycle, VmRSS, heap, the server database's
// share of the heap and the scene's object count.
//
// The figures are of the one process, so they include the in-process server (its store,
// its threads' stacks); the server's allocator tuning is left off so the heap behaves as in
// the client's own process.
//
// The game clock may run at most --speed times the wall clock (default 50). The server
// checks its ping timer every 100 ms of wall time, up to 5 s of game time at that speed,
// close to the client's silence watch (6 to 9 s), so the clock also waits for the server
// whenever the watch has counted two silent periods (ping_holds); in practice that caps the
// run near 45 times the wall clock. 500 cycles take about 5200 s of game time.

#include <malloc.h>
#include <sqlite3.h>

#if defined(__SANITIZE_ADDRESS__)
#define BW_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BW_ASAN 1
#endif
#endif
#ifndef BW_ASAN
#define BW_ASAN 0
#endif

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/Global.h"
#include "core/UserMenuData.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "net/SocketGameClient.h"
#include "play/DropperManager.h"
#include "play/Game.h"
#include "play/WheelPnnel.h"
#include "play_e2e/PlayClient.h"

#if BW_ASAN
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();  // the sanitizer runtime's
#endif

namespace {

struct Args {
    int cycles = 500;
    int early = 50;
    int every = 50;
    double speed = 50.0;
};

// VmRSS of this process in KiB; -1 when /proc cannot be read.
long residentKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Bytes handed out by malloc and not yet freed, all arenas, in KiB (the sanitizer's own
// allocator keeps the count in a sanitized build).
long heapKiB() {
#if BW_ASAN
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 mi = mallinfo2();
    return static_cast<long>((mi.uordblks + mi.hblkhd) / 1024);
#endif
}

// What the server's database holds (its page cache and statements), in KiB.
long sqliteKiB() { return static_cast<long>(sqlite3_memory_used() / 1024); }

std::size_t objectsUnder(const engine::GameObject& go) {
    std::size_t n = 1;
    for (const auto& child : go.children()) n += objectsUnder(*child);
    return n;
}

std::size_t sceneObjects(engine::Engine& eng) {
    std::size_t n = 0;
    for (engine::Scene* scene : eng.scenes().liveScenes())
        for (const auto& root : scene->roots()) n += objectsUnder(*root);
    return n;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool parse(int argc, char** argv, Args& a) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i];
        const char* v = argv[i + 1];
        if (k == "--cycles") {
            a.cycles = std::atoi(v);
        } else if (k == "--early") {
            a.early = std::atoi(v);
        } else if (k == "--every") {
            a.every = std::atoi(v);
        } else if (k == "--speed") {
            a.speed = std::atof(v);
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && a.cycles > 0 && a.early >= 0 && a.early <= a.cycles && a.every >= 0 && a.speed > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    if (!parse(argc, argv, a)) {
        std::fprintf(stderr, "usage: bench_play_memory [--cycles N] [--early N] [--speed X] [--every N]\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("BRINEWICK_LOG", "off", 0);
    // The trace reads SQLite's memory statistics, which the server's store turns off unless
    // the library is already initialised with them on.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 1);
    sqlite3_initialize();

    play_e2e::Options o;
    o.maxSpeed = a.speed;
    o.holdForPings = true;
    o.tuneServerAllocator = false;
    // Spin credit for every cycle with room to spare, so the wheel never waits on the belts.
    o.spin = (a.cycles + 50) * WheelPnnel::spinCost(COIN_DROP_TYPE::DROP_100);
    o.medals = 50'000'000;
    const double wall0 = wallSeconds();
    play_e2e::PlayClient c(o);
    if (!c.enter()) {
        std::fprintf(stderr, "bench_play_memory: could not enter the room\n");
        return 1;
    }
    DropperManager* dropper = DropperManager::instance;
    WheelPnnel* wheel = WheelPnnel::instance;
    if (!dropper || !wheel || !Game::instance) {
        std::fprintf(stderr, "bench_play_memory: the play scene is incomplete\n");
        return 1;
    }
    const long rssEnter = residentKiB(), heapEnter = heapKiB();
    std::printf("speed %.0f\n", a.speed);
    std::printf("rss_enter_kib %ld\n", rssEnter);
    std::printf("trace cycle 0 rss_kib %ld heap_kib %ld sqlite_kib %ld objects %zu\n", rssEnter, heapEnter, sqliteKiB(),
                sceneObjects(c.eng()));
    std::fflush(stdout);
    dropper->startAutoPlay();

    int cycles = 0, reconnects = 0;
    bool wasSpinning = false, wasReconnecting = false;
    long rssEarly = a.early == 0 ? rssEnter : -1, heapEarly = a.early == 0 ? heapEnter : -1;
    const double simStart = c.now();
    const bool done = c.runUntil(
        [&] {
            // The wheel's auto play turns itself off whenever the credit runs short or a
            // choice comes up; a player would press it again.
            if (!wheel->autoPlay && UserMenuData::spinCount >= WheelPnnel::spinCost(UserMenuData::coinDropType))
                wheel->startAutoPlay();
            if (!dropper->autoPlay) dropper->startAutoPlay();
            const bool reconnecting = Game::instance && Game::instance->isReconnecting();
            if (reconnecting && !wasReconnecting) ++reconnects;
            wasReconnecting = reconnecting;
            if (!(wasSpinning && !wheel->nowSpinWheel)) {
                wasSpinning = wheel->nowSpinWheel;
                return false;
            }
            wasSpinning = false;
            ++cycles;
            if (cycles == a.early) {
                rssEarly = residentKiB();
                heapEarly = heapKiB();
            }
            if (a.every > 0 && cycles % a.every == 0) {
                std::printf("trace cycle %d rss_kib %ld heap_kib %ld sqlite_kib %ld objects %zu sim_s %.0f\n", cycles,
                            residentKiB(), heapKiB(), sqliteKiB(), sceneObjects(c.eng()), c.now() - simStart);
                std::fflush(stdout);
            }
            return cycles >= a.cycles;
        },
        60.0 * a.cycles);
    const long rssEnd = residentKiB(), heapEnd = heapKiB();
    const double simulated = c.now() - simStart;
    const double wall = wallSeconds() - wall0;

    std::printf("rss_early_kib %ld (after %d cycles)\n", rssEarly, a.early);
    std::printf("rss_end_kib %ld (after %d cycles)\n", rssEnd, cycles);
    std::printf("growth_kib %ld (from %d to %d cycles)\n", rssEnd - rssEarly, a.early, cycles);
    std::printf("heap_enter_kib %ld\n", heapEnter);
    std::printf("heap_early_kib %ld\n", heapEarly);
    std::printf("heap_end_kib %ld\n", heapEnd);
    std::printf("heap_growth_kib %ld\n", heapEnd - heapEarly);
    std::printf("cycles %d\n", cycles);
    std::printf("simulated_s %.1f\n", simulated);
    std::printf("wall_s %.1f\n", wall);
    std::printf("reconnects %d\n", reconnects);
    std::printf("ping_holds %d (%.1f wall s waited for a late server ping)\n", c.pingHolds, c.pingHeldSeconds);
    std::fflush(stdout);
    if (!done) {
        std::fprintf(stderr, "bench_play_memory: only %d of %d cycles in %.0f simulated s\n", cycles, a.cycles,
                     simulated);
        return 1;
    }
    if (reconnects > 0 || c.quits > 0) {
        std::fprintf(stderr, "bench_play_memory: the game link dropped (%d reconnects, %d quits)\n", reconnects,
                     c.quits);
        return 1;
    }
    dropper->stopAutoPlay();
    wheel->stopAutoPlay();
    return 0;
}
