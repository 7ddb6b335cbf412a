/*
 * Evaluates a cubic curve section from four points and chains such sections into a polyline.
 */
#include "engine/anim/CatmullRom.h"

#include <algorithm>

namespace engine {

// The weights cancel to exactly p1 at t = 0 and p2 at t = 1, so adjoining sections meet.
Vec3 catmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

// Three points with 10 segments per section give 2 * 10 + 1 = 21 points; a segment count below 1
// counts as 1.
std::vector<Vec3> sampleCatmullRom(const std::vector<Vec3>& points, int segmentsPerSection) {
    if (points.size() < 2) return points;
    segmentsPerSection = std::max(1, segmentsPerSection);
    std::vector<Vec3> out;
    out.reserve((points.size() - 1) * static_cast<std::size_t>(segmentsPerSection) + 1);
    const std::size_t last = points.size() - 1;
    for (std::size_t i = 0; i < last; ++i) {
        const Vec3 p0 = points[i == 0 ? 0 : i - 1];
        const Vec3 p1 = points[i];
        const Vec3 p2 = points[i + 1];
        const Vec3 p3 = points[std::min(i + 2, last)];
        // Each section adds its start but not its end, which the next section adds, so no joint is
        // doubled.
        out.push_back(p1);
        for (int s = 1; s < segmentsPerSection; ++s)
            out.push_back(catmullRom(p0, p1, p2, p3, static_cast<float>(s) / static_cast<float>(segmentsPerSection)));
    }
    out.push_back(points[last]);
    return out;
}

} // namespace engine
