/*
 * Copies, resamples, cuts and frames RGBA pictures stored as rows of four bytes a pixel, so pixel
 * (x, y) starts at byte (y * width + x) * 4. The functions leave their source unchanged and return
 * a new picture. fitInto relies on scaleBilinear for its resampling; the others stand alone.
 */
#include "services/PictureOps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace PictureOps {

engine::Image opaque(const engine::Image& src) {
    engine::Image out = src;
    for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    return out;
}

engine::Image scaleBilinear(const engine::Image& src, int w, int h) {
    engine::Image out;
    // A pixel buffer shorter than width * height * 4 is refused too, because at() below reads
    // without a range check.
    if (src.empty() || w < 1 || h < 1 || src.rgba.size() < static_cast<std::size_t>(src.width) * src.height * 4)
        return out;
    out.width = w;
    out.height = h;
    out.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    const double sx = static_cast<double>(src.width) / w;
    const double sy = static_cast<double>(src.height) / h;
    auto at = [&](int x, int y, int c) {
        return static_cast<double>(src.rgba[(static_cast<std::size_t>(y) * src.width + x) * 4 + c]);
    };
    for (int y = 0; y < h; ++y) {
        // The half-pixel shifts line up pixel centres. Shrinking 4 rows to 2 gives sy = 2, so row
        // 0 samples at 0.5 * 2 - 0.5 = 0.5, an even mix of source rows 0 and 1. Enlarging 2 rows
        // to 4 gives -0.25 for row 0, which the clamp moves to 0.
        double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, static_cast<double>(src.height - 1));
        int y0 = static_cast<int>(fy);
        // On the last source row y1 equals y0, so the blend stays inside the picture.
        int y1 = std::min(y0 + 1, src.height - 1);
        double ty = fy - y0;
        for (int x = 0; x < w; ++x) {
            double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, static_cast<double>(src.width - 1));
            int x0 = static_cast<int>(fx);
            int x1 = std::min(x0 + 1, src.width - 1);
            double tx = fx - x0;
            for (int c = 0; c < 4; ++c) {
                double top = at(x0, y0, c) * (1 - tx) + at(x1, y0, c) * tx;
                double bottom = at(x0, y1, c) * (1 - tx) + at(x1, y1, c) * tx;
                double v = top * (1 - ty) + bottom * ty;
                out.rgba[(static_cast<std::size_t>(y) * w + x) * 4 + c] =
                    static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    }
    return out;
}

engine::Image crop(const engine::Image& src, int x, int y, int w, int h) {
    engine::Image out;
    // Both corners are cut to the source: x = -2 with w = 5 gives x0 = 0 and x1 = 3, so the result
    // is 3 wide, not 5.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, src.width), y1 = std::min(y + h, src.height);
    if (src.empty() || x1 <= x0 || y1 <= y0) return out;
    out.width = x1 - x0;
    out.height = y1 - y0;
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    for (int row = 0; row < out.height; ++row) {
        auto from = src.rgba.begin() + ((static_cast<std::ptrdiff_t>(y0 + row) * src.width + x0) * 4);
        std::copy(from, from + out.width * 4, out.rgba.begin() + static_cast<std::ptrdiff_t>(row) * out.width * 4);
    }
    return out;
}

engine::Image fitInto(const engine::Image& src, int w, int h, std::uint32_t background) {
    engine::Image out;
    if (src.empty() || w < 1 || h < 1) return out;
    const double scale = std::min(static_cast<double>(w) / src.width, static_cast<double>(h) / src.height);
    // The lower bound keeps very thin pictures visible: 1000 x 1 into 10 x 10 has scale 0.01, and
    // the height would round to 0.
    const int fw = std::clamp(static_cast<int>(src.width * scale + 0.5), 1, w);
    const int fh = std::clamp(static_cast<int>(src.height * scale + 0.5), 1, h);
    const engine::Image fitted = scaleBilinear(src, fw, fh);
    out.width = w;
    out.height = h;
    out.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    const std::uint8_t bg[4] = {static_cast<std::uint8_t>(background >> 24), static_cast<std::uint8_t>(background >> 16),
                                static_cast<std::uint8_t>(background >> 8), static_cast<std::uint8_t>(background)};
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) std::copy(bg, bg + 4, out.rgba.begin() + static_cast<std::ptrdiff_t>(i));
    // A 200 x 100 source in a 50 x 50 frame is scaled to 50 x 25 and starts at row 12, leaving 12
    // background rows above and 13 below. Its pixels replace the background, alpha included,
    // without blending.
    const int x0 = (w - fw) / 2, y0 = (h - fh) / 2;
    for (int y = 0; y < fh; ++y)
        std::copy_n(fitted.rgba.begin() + static_cast<std::ptrdiff_t>(y) * fw * 4, fw * 4,
                    out.rgba.begin() + (static_cast<std::ptrdiff_t>(y0 + y) * w + x0) * 4);
    return out;
}

}  // namespace PictureOps
