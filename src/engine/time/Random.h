#pragma once
// Seeded random source (std::mt19937). The engine owns one; tests seed it for repeatable runs.

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(std::uint32_t seed = 5489u) : gen_(seed) {}
    void seed(std::uint32_t s) { gen_.seed(s); }
    // Inclusive of both ends; the ends may come in either order.
    int range(int a, int b);
    // Uniform in [min(a,b), max(a,b)); a when a == b.
    float range(float a, float b);
    // [0, 1)
    float value();
    std::mt19937& generator() { return gen_; }

private:
    std::mt19937 gen_;
};

} // namespace engine
