#pragma once
#include <cstdint>

namespace engine {

// A number never handed out before in this process (thread-safe). Caches stamp their state
// with one each time it changes, so a pointer remembered with an old stamp, or with the
// stamp of a cache since destroyed, is never mistaken for a current one.
std::uint64_t freshEpoch();

}  // namespace engine
