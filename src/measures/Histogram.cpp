/*
 * Builds red, green and blue histograms from pictures scaled to a fixed size. It scores two of
 * them by the mean of per-bin similarities, so the result lies in [0, 1].
 */
#include "Histogram.h"

#include "image/Picture.h"

#include <algorithm>

namespace vantorix {

RgbHistogram histogramOf(const RgbaImage& rgba) {
    RgbHistogram h{};
    const std::size_t n = std::size_t(rgba.width) * std::size_t(rgba.height);
    const std::uint8_t* p = rgba.pixels.data();
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        // Every pixel adds one count to each of the three channel ranges, so each range sums to
        // width * height.
        ++h[p[0]];
        ++h[256 + p[1]];
        ++h[512 + p[2]];
    }
    return h;
}

RgbHistogram histogramOf(const Picture& picture, GridSize size) {
    return histogramOf(scaledRgba(picture, size.w, size.h));
}

double binSimilarity(std::uint32_t a, std::uint32_t b) {
    if (a == b)
        return 1.0;
    // Subtracting smaller from larger keeps the unsigned value from wrapping; a = 3, b = 1 gives 1
    // - 2/3 ≈ 0.333.
    const double difference = a > b ? double(a - b) : double(b - a);
    return 1.0 - difference / double(std::max(a, b));
}

double compareHistograms(const RgbHistogram& a, const RgbHistogram& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += binSimilarity(a[i], b[i]);
    return sum / double(a.size());
}

double Histogram::classfiy_histogram(const Picture& image1, const Picture& image2, GridSize size) {
    return compareHistograms(histogramOf(image1, size), histogramOf(image2, size));
}

} // namespace vantorix
