#pragma once
// Catmull-Rom curve through points, sampled as a polyline.

#include "engine/scene/Vec.h"

#include <vector>

namespace engine {

// The point at t in [0,1] of the section p1 -> p2 (p0 and p3 are its neighbours).
Vec3 catmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t);

// Polyline through every point: each section between neighbours is cut into
// `segmentsPerSection` straight segments; the end points are repeated as the outer neighbours of the first and last
// sections. Returns the points themselves for fewer than 2 points.
std::vector<Vec3> sampleCatmullRom(const std::vector<Vec3>& points, int segmentsPerSection = 10);

} // namespace engine
