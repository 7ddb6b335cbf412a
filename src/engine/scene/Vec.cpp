/*
 * Builds, composes and inverts 2D affine matrices, where (a, b) and (c, d) are the images of the x
 * and y axes.
 */
#include "engine/scene/Vec.h"

namespace engine {

Affine2D Affine2D::trs(Vec2 t, float degrees, Vec2 s) {
    const float r = degrees * 3.14159265358979323846f / 180.0f;
    const float cs = std::cos(r), sn = std::sin(r);
    return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
}

Affine2D Affine2D::operator*(const Affine2D& r) const {
    return {a * r.a + c * r.b, b * r.a + d * r.b,
            a * r.c + c * r.d, b * r.c + d * r.d,
            a * r.tx + c * r.ty + tx, b * r.tx + d * r.ty + ty};
}

Affine2D Affine2D::inverse() const {
    const float det = determinant();
    if (det == 0 || !std::isfinite(det)) return {};
    const float id = 1.0f / det;
    Affine2D m{d * id, -b * id, -c * id, a * id, 0, 0};
    // The inverse must also undo the translation, which means sending (tx, ty) through the
    // inverted axes and negating it.
    m.tx = -(m.a * tx + m.c * ty);
    m.ty = -(m.b * tx + m.d * ty);
    return m;
}

} // namespace engine
