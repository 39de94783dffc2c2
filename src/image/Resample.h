#pragma once

#include "RgbaImage.h"

namespace vantorix {

// Resamples to exactly w x h, each axis on its own (aspect ratio ignored). Shrinking averages
// the source area each target pixel covers; enlarging interpolates linearly. Channels are
// treated alike, alpha included, with no premultiplication. Deterministic: the same input
// always gives the same bytes.
RgbaImage resampleExact(const RgbaImage& source, int w, int h);

} // namespace vantorix
