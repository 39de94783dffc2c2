#pragma once

#include "Dhash.h"
#include "image/RgbaImage.h"

#include <array>
#include <cstdint>

namespace vantorix {

class Picture;

// 768 counts: red levels 0..255, then green, then blue.
using RgbHistogram = std::array<std::uint32_t, 768>;

inline constexpr GridSize kHistogramSize{256, 256};

// The counts of the picture's red, green and blue; alpha is dropped, never blended.
RgbHistogram histogramOf(const RgbaImage& rgba);
// Scaled to exactly `size`, RGBA, histogram. Throws ImageError.
RgbHistogram histogramOf(const Picture& picture, GridSize size = kHistogramSize);

// 1 when equal, else 1 - |a - b| / max(a, b) in that order: the last bit decides thresholds.
double binSimilarity(std::uint32_t a, std::uint32_t b);
// The mean of the 768 bin similarities, summed in bin order.
double compareHistograms(const RgbHistogram& a, const RgbHistogram& b);

// The histogram similarity. Never instantiated; the scans reach it as `_histogram`.
class Histogram {
  public:
    Histogram() = delete;

    // In [0, 1]; throws ImageError when a picture cannot be decoded.
    static double classfiy_histogram(const Picture& image1, const Picture& image2,
                                     GridSize size = kHistogramSize);
};
using _histogram = Histogram;

} // namespace vantorix
