#include "Resample.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace vantorix {

namespace {

// For each target index, the source indexes it reads and their weights (summing to 1).
struct Taps {
    std::vector<int> first; // per target: offset into index/weight
    std::vector<int> count;
    std::vector<int> index;
    std::vector<float> weight;
};

Taps makeTaps(int from, int to) {
    Taps t;
    t.first.resize(std::size_t(to));
    t.count.resize(std::size_t(to));
    const double scale = double(from) / double(to);
    for (int i = 0; i < to; ++i) {
        t.first[std::size_t(i)] = int(t.index.size());
        if (scale >= 1.0) {
            // Area average over [i * scale, (i + 1) * scale).
            const double lo = i * scale, hi = (i + 1) * scale;
            const int j0 = int(std::floor(lo));
            const int j1 = std::min(from, int(std::ceil(hi)));
            for (int j = j0; j < j1; ++j) {
                const double cover = std::min(hi, double(j + 1)) - std::max(lo, double(j));
                if (cover > 0) {
                    t.index.push_back(j);
                    t.weight.push_back(float(cover / scale));
                }
            }
        } else {
            // Linear interpolation between the two nearest source centres.
            const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(from - 1));
            const int j = std::min(int(centre), from - 1);
            const double f = centre - j;
            t.index.push_back(j);
            t.weight.push_back(float(1.0 - f));
            if (f > 0 && j + 1 < from) {
                t.index.push_back(j + 1);
                t.weight.push_back(float(f));
            }
        }
        t.count[std::size_t(i)] = int(t.index.size()) - t.first[std::size_t(i)];
    }
    return t;
}

} // namespace

RgbaImage resampleExact(const RgbaImage& source, int w, int h) {
    if (source.empty() || w < 1 || h < 1)
        throw std::invalid_argument("resampling needs positive sizes");
    if (source.width == w && source.height == h)
        return source;
    const Taps tx = makeTaps(source.width, w);
    const Taps ty = makeTaps(source.height, h);

    // Horizontal pass into floats, source rows kept.
    const std::size_t sw = std::size_t(source.width);
    std::vector<float> mid(std::size_t(source.height) * std::size_t(w) * 4);
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* row = source.pixels.data() + std::size_t(y) * sw * 4;
        float* out = mid.data() + std::size_t(y) * std::size_t(w) * 4;
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            const int f = tx.first[std::size_t(x)], n = tx.count[std::size_t(x)];
            for (int k = 0; k < n; ++k) {
                const std::uint8_t* p = row + std::size_t(tx.index[std::size_t(f + k)]) * 4;
                const float wt = tx.weight[std::size_t(f + k)];
                acc[0] += wt * p[0];
                acc[1] += wt * p[1];
                acc[2] += wt * p[2];
                acc[3] += wt * p[3];
            }
            std::copy(acc, acc + 4, out + std::size_t(x) * 4);
        }
    }

    RgbaImage result;
    result.width = w;
    result.height = h;
    result.pixels.resize(std::size_t(w) * std::size_t(h) * 4);
    const std::size_t rowFloats = std::size_t(w) * 4;
    std::vector<float> acc(rowFloats);
    for (int y = 0; y < h; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        const int f = ty.first[std::size_t(y)], n = ty.count[std::size_t(y)];
        for (int k = 0; k < n; ++k) {
            const float* in = mid.data() + std::size_t(ty.index[std::size_t(f + k)]) * rowFloats;
            const float wt = ty.weight[std::size_t(f + k)];
            for (std::size_t i = 0; i < rowFloats; ++i)
                acc[i] += wt * in[i];
        }
        std::uint8_t* out = result.pixels.data() + std::size_t(y) * rowFloats;
        for (std::size_t i = 0; i < rowFloats; ++i)
            out[i] = std::uint8_t(std::clamp(std::lround(acc[i]), 0L, 255L));
    }
    return result;
}

} // namespace vantorix
