#include "engine/time/Random.h"

#include <utility>

namespace engine {

int Random::range(int a, int b) {
    if (a > b) std::swap(a, b);
    return std::uniform_int_distribution<int>(a, b)(gen_);
}

float Random::range(float a, float b) {
    if (a == b) return a;
    if (a > b) std::swap(a, b);
    float v = std::uniform_real_distribution<float>(a, b)(gen_);
    return v < b ? v : a;  // the float distribution can round up to b
}

float Random::value() { return range(0.0f, 1.0f); }

} // namespace engine
