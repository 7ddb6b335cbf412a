#pragma once
// Small process-wide debug log: one line per call on stderr, filtered by level.
// Thread-safe: the game-server receive thread logs socket errors through it.
//
//   Log::warn("connect failed: errno ", err);
//   BW_LOG_INFO("loaded ", n, " rows");
//
// Arguments are streamed with operator<< and joined without separators.

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace Log {

enum class Level { Debug = 0, Info = 1, Warn = 2, Error = 3, Off = 4 };

// Lines below this level are dropped. Default Info; the environment variable
// BRINEWICK_LOG (debug|info|warn|error|off) overrides the default on first use.
void setLevel(Level level);
Level level();
bool enabled(Level level);

// Replaces the stderr writer (tests capture lines this way); an empty function restores stderr.
// The sink is called under the log's lock, from whichever thread logged.
void setSink(std::function<void(Level, std::string_view)> sink);

void write(Level level, std::string_view message);

template <class... Args>
void print(Level lvl, Args&&... args) {
    if (!enabled(lvl)) return;
    std::ostringstream out;
    (out << ... << std::forward<Args>(args));
    write(lvl, out.str());
}

template <class... Args> void debug(Args&&... args) { print(Level::Debug, std::forward<Args>(args)...); }
template <class... Args> void info(Args&&... args) { print(Level::Info, std::forward<Args>(args)...); }
template <class... Args> void warn(Args&&... args) { print(Level::Warn, std::forward<Args>(args)...); }
template <class... Args> void error(Args&&... args) { print(Level::Error, std::forward<Args>(args)...); }

}  // namespace Log

#define BW_LOG_DEBUG(...) ::Log::debug(__VA_ARGS__)
#define BW_LOG_INFO(...) ::Log::info(__VA_ARGS__)
#define BW_LOG_WARN(...) ::Log::warn(__VA_ARGS__)
#define BW_LOG_ERROR(...) ::Log::error(__VA_ARGS__)
