/*
 * Filters messages by level and hands them to one process-wide sink, or to stderr when none is
 * set. The level is an atomic first read from the environment, so a filtered message takes no
 * lock; the sink and the output share one mutex. All state sits in function-local statics, built
 * on first use, so logging also works during static initialisation.
 */
#include "core/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace Log {
namespace {

std::mutex& logMutex() {
    static std::mutex m;
    return m;
}

std::function<void(Level, std::string_view)>& sinkSlot() {
    static std::function<void(Level, std::string_view)> sink;
    return sink;
}

Level levelFromEnv() {
    const char* env = std::getenv("BRINEWICK_LOG");
    if (!env) return Level::Info;
    const std::string_view v(env);
    if (v == "debug") return Level::Debug;
    if (v == "warn") return Level::Warn;
    if (v == "error") return Level::Error;
    if (v == "off") return Level::Off;
    return Level::Info;
}

std::atomic<int>& levelSlot() {
    static std::atomic<int> lvl{static_cast<int>(levelFromEnv())};
    return lvl;
}

const char* levelName(Level l) {
    switch (l) {
        case Level::Debug: return "debug";
        case Level::Info: return "info";
        case Level::Warn: return "warn";
        case Level::Error: return "error";
        default: return "";
    }
}

}  // namespace

void setLevel(Level l) { levelSlot().store(static_cast<int>(l)); }
Level level() { return static_cast<Level>(levelSlot().load()); }
// The first test stops a message of level Off from passing when the threshold is Off too.
bool enabled(Level l) { return l != Level::Off && static_cast<int>(l) >= levelSlot().load(); }

void setSink(std::function<void(Level, std::string_view)> sink) {
    std::lock_guard lock(logMutex());
    sinkSlot() = std::move(sink);
}

void write(Level l, std::string_view message) {
    if (!enabled(l)) return;
    // Held while the sink runs, so a sink must not call setSink or log an enabled message: the
    // mutex is not recursive.
    std::lock_guard lock(logMutex());
    if (sinkSlot()) {
        sinkSlot()(l, message);
        return;
    }
    std::fprintf(stderr, "[%s] %.*s\n", levelName(l), static_cast<int>(message.size()), message.data());
}

}  // namespace Log
