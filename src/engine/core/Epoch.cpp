/*
 * Counts up from 1 in one shared atomic; relaxed order is enough because only uniqueness matters.
 */
#include "engine/core/Epoch.h"

#include <atomic>

namespace engine {

std::uint64_t freshEpoch() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace engine
