#pragma once
// Pixel work on decoded pictures for the profile picture: opaque copies, crops and bilinear
// scaling. Pure functions; any thread.

#include <cstdint>

#include "engine/assets/Image.h"

namespace PictureOps {

// The same picture with every pixel opaque (an RGB picture kept in RGBA rows).
engine::Image opaque(const engine::Image& src);
// `src` resampled to w x h (bilinear, pixel centres aligned); an empty picture for an empty
// source or a size below 1.
engine::Image scaleBilinear(const engine::Image& src, int w, int h);
// The rectangle (x, y, w, h) of `src`, top row first, cut to the picture; empty when nothing
// of it lies inside.
engine::Image crop(const engine::Image& src, int x, int y, int w, int h);
// `src` scaled to the largest size inside w x h that keeps its shape, centred on a w x h
// picture of `background` (0xRRGGBBAA); empty for an empty source or a size below 1.
engine::Image fitInto(const engine::Image& src, int w, int h, std::uint32_t background);

}  // namespace PictureOps
