/*
 * Looks up an easing curve in one table, by enumerator to evaluate it or by name to find the
 * enumerator.
 */
#include "engine/anim/Ease.h"

#include <array>
#include <cmath>
#include <utility>

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kBack = 1.70158f;

// Four parabolas that join at height 1. The first rises from 0 to 1 at t = 1 / 2.75, about 0.364;
// the second dips to 0.75 at 1.5 / 2.75, and the later ones to 0.9375 and 0.984375.
float outBounce(float t) {
    const float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
    if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

using Fn = float (*)(float);
struct Entry {
    Ease ease;
    const char* name;
    Fn fn;
};
// Both lookups search this table, so a new enumerator needs an entry here to have its own curve
// and a name.
const std::array<Entry, 14> kEases{{
    {Ease::Linear, "Linear", [](float t) { return t; }},
    {Ease::InQuad, "InQuad", [](float t) { return t * t; }},
    {Ease::OutQuad, "OutQuad", [](float t) { return t * (2 - t); }},
    {Ease::InOutQuad, "InOutQuad", [](float t) { return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t; }},
    {Ease::InCubic, "InCubic", [](float t) { return t * t * t; }},
    {Ease::OutCubic, "OutCubic", [](float t) { const float u = t - 1; return u * u * u + 1; }},
    {Ease::InOutCubic, "InOutCubic",
     [](float t) { return t < 0.5f ? 4 * t * t * t : 1 + 4 * (t - 1) * (t - 1) * (t - 1); }},
    {Ease::InSine, "InSine", [](float t) { return 1 - std::cos(t * kPi / 2); }},
    {Ease::OutSine, "OutSine", [](float t) { return std::sin(t * kPi / 2); }},
    {Ease::InOutSine, "InOutSine", [](float t) { return -(std::cos(kPi * t) - 1) / 2; }},
    {Ease::InBack, "InBack", [](float t) { return t * t * ((kBack + 1) * t - kBack); }},
    {Ease::OutBack, "OutBack", [](float t) { const float u = t - 1; return u * u * ((kBack + 1) * u + kBack) + 1; }},
    {Ease::InOutBack, "InOutBack",
     [](float t) {
         const float s = kBack * 1.525f;
         // Each half runs at double speed and half height; both give 0.5 at t = 0.5, so they meet
         // there.
         if (t < 0.5f) { const float u = 2 * t; return 0.5f * (u * u * ((s + 1) * u - s)); }
         const float u = 2 * t - 2;
         return 0.5f * (u * u * ((s + 1) * u + s) + 2);
     }},
    {Ease::OutBounce, "OutBounce", outBounce},
}};
} // namespace

float applyEase(Ease ease, float t) {
    // Progress outside the range is pinned, and the ends are exact rather than subject to rounding
    // in the curve.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    for (auto& e : kEases)
        if (e.ease == ease) return e.fn(t);
    // An enumerator without a table entry behaves as linear.
    return t;
}

std::optional<Ease> easeFromName(std::string_view name) {
    for (auto& e : kEases)
        if (name == e.name) return e.ease;
    return std::nullopt;
}

} // namespace engine
