#pragma once

#include "RgbaImage.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vantorix {

// Pixels someone else holds: 8-bit RGBA, rows top to bottom, no padding.
struct RgbaView {
    int width = 0;
    int height = 0;
    const std::uint8_t* pixels = nullptr;

    RgbaView() = default;
    RgbaView(int w, int h, const std::uint8_t* p) : width(w), height(h), pixels(p) {}
    RgbaView(const RgbaImage& image)
        : width(image.width), height(image.height), pixels(image.pixels.data()) {}
    bool empty() const { return width == 0 || height == 0; }
};

// Written by hand because the library's resize needs a picture object and milliseconds of
// set-up per call, and picks its shrink and kernel steps by the scale; this runs straight on
// our decode buffers by one fixed rule for every format, with the same result on every build.
//
// Resamples to exactly w x h, each axis on its own (aspect ratio ignored). Shrinking averages
// the source area each target pixel covers; enlarging interpolates linearly. Channels are
// treated alike, alpha included, with no premultiplication. Deterministic: the same input
// always gives the same bytes.
RgbaImage resampleExact(RgbaView source, int w, int h);

// The one rule by which every picture of the measures reaches its working size, whatever its
// format: an exact integer box average by the whole factor that keeps at least the target on
// each axis (edge blocks averaged over the pixels they hold), then
// `resampleExact`. It depends only on the pixel sizes.
RgbaImage reduceExact(RgbaView source, int w, int h);

// The box factors `reduceExact` uses for a source of sw x sh and a target of w x h.
std::pair<int, int> boxFactors(int sw, int sh, int w, int h);

// Averages each kx x ky block, rounding to nearest; the last block of a row or column
// averages the pixels it holds.
RgbaImage boxAverage(RgbaView source, int kx, int ky);

// The same box average fed rows as a decoder gives them, so that the whole picture is never
// held: the same bytes as `boxAverage` over the whole picture.
class BoxAccumulator {
  public:
    BoxAccumulator(int sw, int sh, int kx, int ky);
    // The next `count` rows of sw RGBA pixels each, top to bottom.
    void addRows(const std::uint8_t* rows, int count);
    // Once every row was added.
    RgbaImage take();

  private:
    int m_sw, m_sh, m_kx, m_ky;
    int m_row = 0;
    int m_pending = 0; // rows in the 16-bit sums not yet flushed
    std::vector<std::uint16_t> m_sum16;
    std::vector<std::uint32_t> m_sum32;
    RgbaImage m_out;
};

// `reduceExact` fed row by row.
class Reducer {
  public:
    Reducer(int sw, int sh, int w, int h);
    void addRows(const std::uint8_t* rows, int count) { m_box.addRows(rows, count); }
    RgbaImage finish();

  private:
    int m_w, m_h;
    BoxAccumulator m_box;
};

} // namespace vantorix
