/*
 * Reduces RGBA pictures to an exact size in two stages. Reducer feeds rows to BoxAccumulator,
 * which averages whole kx x ky blocks (kx = sw / w, ky = sh / h, at least 1) from 16-bit column
 * sums, spilling into 32-bit sums when a block is taller than 257 rows. finish then hands that
 * smaller image to resampleExact, which reaches w x h in two separable passes: area averaging when
 * shrinking, linear interpolation when enlarging. Rows arrive top to bottom, all sh of them,
 * before take or finish.
 */
#include "Resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantorix {

namespace {

// For each target index, the source indexes it reads and their weights (summing to 1).
struct Taps {
    // index and weight hold every target's taps back to back; first and count locate one target's
    // run.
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
        // Shrinking from 5 to 2 (scale 2.5): target 0 covers [0, 2.5) and reads pixels 0, 1 and 2
        // with weights 0.4, 0.4 and 0.2, while target 1 covers [2.5, 5) and reads 2, 3 and 4 with
        // weights 0.2, 0.4 and 0.4.
        if (scale >= 1.0) {
            // Area average over [i * scale, (i + 1) * scale).
            const double lo = i * scale, hi = (i + 1) * scale;
            const int j0 = int(std::floor(lo));
            // The min stops a hi that rounds past the last edge from naming a pixel beyond the
            // source.
            const int j1 = std::min(from, int(std::ceil(hi)));
            for (int j = j0; j < j1; ++j) {
                const double cover = std::min(hi, double(j + 1)) - std::max(lo, double(j));
                // A pixel that only touches the interval at an edge gives zero cover and is left
                // out.
                if (cover > 0) {
                    t.index.push_back(j);
                    t.weight.push_back(float(cover / scale));
                }
            }
        } else {
            // Linear interpolation between the two nearest source centres.
            const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(from - 1));
            // Enlarging from 2 to 4 (scale 0.5): target 1 has centre 0.25, so pixel 0 weighs 0.75
            // and pixel 1 weighs 0.25; targets 0 and 3 clamp onto an edge pixel and read it alone.
            const int j = std::min(int(centre), from - 1);
            const double f = centre - j;
            t.index.push_back(j);
            t.weight.push_back(float(1.0 - f));
            // There is no second tap when the centre sits exactly on a pixel or on the last one,
            // so j + 1 never leaves the source.
            if (f > 0 && j + 1 < from) {
                t.index.push_back(j + 1);
                t.weight.push_back(float(f));
            }
        }
        t.count[std::size_t(i)] = int(t.index.size()) - t.first[std::size_t(i)];
    }
    return t;
}

// The weighted sum of `n` RGBA pixels, channel by channel: each product rounded, then each
// sum, in tap order. The vector forms do exactly these float operations (no fused
// multiply-add), so every build gives the same pixels.
#if defined(__SSE2__)
inline void sumTaps(const std::uint8_t* base, const int* index, const float* weight, int n, std::size_t step,
                    float* acc) {
    // Each tap's 4 bytes are widened to 32-bit integers and then converted to floats, so all four
    // channels are weighted and summed in one register.
    const __m128i zero = _mm_setzero_si128();
    __m128 sum = _mm_setzero_ps();
    for (int k = 0; k < n; ++k) {
        std::int32_t bytes;
        std::memcpy(&bytes, base + std::size_t(index[k]) * step, 4);
        const __m128i px = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(weight[k]), _mm_cvtepi32_ps(px)));
    }
    _mm_storeu_ps(acc, sum);
}

inline void sumTaps(const float* base, const int* index, const float* weight, int n, std::size_t step,
                    float* acc) {
    __m128 sum = _mm_setzero_ps();
    for (int k = 0; k < n; ++k)
        sum = _mm_add_ps(
            sum, _mm_mul_ps(_mm_set1_ps(weight[k]), _mm_loadu_ps(base + std::size_t(index[k]) * step)));
    _mm_storeu_ps(acc, sum);
}
#else
template <class In>
void sumTaps(const In* base, const int* index, const float* weight, int n, std::size_t step, float* acc) {
    // Same order as the vector forms: for each tap, the product first, then the addition.
    acc[0] = acc[1] = acc[2] = acc[3] = 0;
    for (int k = 0; k < n; ++k) {
        const In* p = base + std::size_t(index[k]) * step;
        const float wt = weight[k];
        acc[0] += wt * float(p[0]);
        acc[1] += wt * float(p[1]);
        acc[2] += wt * float(p[2]);
        acc[3] += wt * float(p[3]);
    }
}
#endif

// One separable pass over 4-channel rows: `rows` output rows of `width` pixels, each pixel
// the weighted sum of the input pixels `taps` names. `step` is the distance between the taps'
// input pixels (4 along a row, a whole row across rows); `origin` gives an output pixel's
// first input pixel.
template <class In, class Out, class Origin, class Store>
void pass(const In* in, Out* out, int rows, int width, const Taps& taps, bool alongRow, std::size_t step,
          Origin origin, Store store) {
    // t picks the tap set by output column in a horizontal pass and by output row in a vertical
    // one; the output is always rows x width, packed.
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            const int t = alongRow ? x : y;
            const int f = taps.first[std::size_t(t)], n = taps.count[std::size_t(t)];
            float acc[4];
            sumTaps(in + origin(x, y), taps.index.data() + f, taps.weight.data() + f, n, step, acc);
            store(out + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4, acc);
        }
    }
}

// Keeps the sums unrounded, so only the final pass rounds, and it rounds once.
void keep(float* out, const float* acc) {
    std::copy(acc, acc + 4, out);
}

// Rounded to nearest, halves to even, and clamped to 0..255.
inline void storeRounded(std::uint8_t* out, const float* acc) {
#if defined(__SSE2__)
    // The conversion rounds by the current rounding mode, halves to even by default; the two
    // saturating packs clamp to 0..255 and leave the four bytes in the low 32 bits.
    const __m128i r = _mm_cvtps_epi32(_mm_loadu_ps(acc));
    const std::int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(r, r), r));
    std::memcpy(out, &bytes, 4);
#else
    for (int c = 0; c < 4; ++c)
        out[c] = std::uint8_t(std::clamp(std::nearbyint(acc[c]), 0.0f, 255.0f));
#endif
}

void round8(std::uint8_t* out, const float* acc) {
    storeRounded(out, acc);
}

// Adds a row of bytes to 16-bit sums (at most 257 rows before they must be flushed); the
// first row of a block sets them instead.
template <bool first> void addRow(std::uint16_t* acc, const std::uint8_t* row, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Sixteen bytes per step, widened into two vectors of eight 16-bit sums; the scalar loop below
    // finishes the tail.
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        auto* a = reinterpret_cast<__m128i*>(acc + i);
        if constexpr (first) {
            _mm_storeu_si128(a, _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(a + 1, _mm_unpackhi_epi8(v, zero));
        } else {
            _mm_storeu_si128(a, _mm_add_epi16(_mm_loadu_si128(a), _mm_unpacklo_epi8(v, zero)));
            _mm_storeu_si128(a + 1, _mm_add_epi16(_mm_loadu_si128(a + 1), _mm_unpackhi_epi8(v, zero)));
        }
    }
#endif
    for (; i < n; ++i)
        acc[i] = first ? std::uint16_t(row[i]) : std::uint16_t(acc[i] + row[i]);
}

// 255 * 257 is the most a 16-bit sum holds.
constexpr int kRowsPerFlush = 257;

// One output row of blocks from the column sums: each block's channels summed over its
// columns, times 1 / (pixels in the block) as a float, rounded to nearest, halves up.
template <class Sum> void blockRow(const Sum* sums, int sw, int kx, int rows, std::uint8_t* out) {
    // ow is a ceiling. With sw = 10 and kx = 4 the blocks are [0, 4), [4, 8) and [8, 10), and the
    // last, only 2 columns wide, is scaled by its own 1 / (2 * rows).
    const int ow = (sw + kx - 1) / kx;
    const float inverseFull = 1.0f / float(kx * rows);
    for (int bx = 0; bx < ow; ++bx) {
        const int x0 = bx * kx, x1 = std::min(sw, x0 + kx);
        const float inverse = x1 - x0 == kx ? inverseFull : 1.0f / float((x1 - x0) * rows);
        const Sum* p = sums + std::size_t(x0) * 4;
#if defined(__SSE2__)
        __m128i t = _mm_setzero_si128();
        for (int x = x0; x < x1; ++x, p += 4) {
            // 16-bit sums are loaded one pixel (four channels) at a time and widened; 32-bit sums
            // load directly.
            if constexpr (sizeof(Sum) == 2)
                t = _mm_add_epi32(t, _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                                        _mm_setzero_si128()));
            else
                t = _mm_add_epi32(t, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        }
        // Adding 0.5 and then truncating rounds halves up, since every value is non-negative; the
        // packs saturate at 255.
        const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(t), _mm_set1_ps(inverse)), _mm_set1_ps(0.5f));
        const __m128i r = _mm_cvttps_epi32(v);
        const std::int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(r, r), r));
        std::memcpy(out + std::size_t(bx) * 4, &bytes, 4);
#else
        std::uint32_t t[4] = {0, 0, 0, 0};
        for (int x = x0; x < x1; ++x, p += 4)
            for (int c = 0; c < 4; ++c)
                t[c] += p[c];
        for (int c = 0; c < 4; ++c)
            out[std::size_t(bx) * 4 + std::size_t(c)] =
                std::uint8_t(std::min(255.0f, float(std::int32_t(float(t[c]) * inverse + 0.5f))));
#endif
    }
}

} // namespace

RgbaImage resampleExact(RgbaView source, int w, int h) {
    if (source.empty() || w < 1 || h < 1)
        throw std::invalid_argument("resampling needs positive sizes");
    // At equal size this is a plain copy, so a box stage that already reached w x h adds no second
    // filter.
    if (source.width == w && source.height == h) {
        RgbaImage copy;
        copy.width = w;
        copy.height = h;
        copy.pixels.assign(source.pixels, source.pixels + std::size_t(w) * std::size_t(h) * 4);
        return copy;
    }
    const Taps tx = makeTaps(source.width, w);
    const Taps ty = makeTaps(source.height, h);
    const std::size_t sw = std::size_t(source.width), sh = std::size_t(source.height);
    const std::uint8_t* src = source.pixels;

    RgbaImage result;
    result.width = w;
    result.height = h;
    result.pixels.resize(std::size_t(w) * std::size_t(h) * 4);

    // The pass that shrinks the intermediate most goes first: a tall strip scaled up in
    // width must not be widened at its full height.
    if (sh * std::size_t(w) <= std::size_t(h) * sw) {
        // Horizontal pass first, through an intermediate of sh x w float pixels.
        std::vector<float> mid(sh * std::size_t(w) * 4);
        // Along a source row the taps are 4 bytes apart; row y starts at y * sw * 4.
        pass(
            src, mid.data(), int(sh), w, tx, true, 4, [&](int, int y) { return std::size_t(y) * sw * 4; },
            keep);
        // Down a column of the intermediate the taps are a whole row of w pixels apart; column x
        // starts at x * 4.
        pass(
            mid.data(), result.pixels.data(), h, w, ty, false, std::size_t(w) * 4,
            [](int x, int) { return std::size_t(x) * 4; }, round8);
    } else {
        // Vertical pass first, through an intermediate of h x sw pixels. From 100 x 1000 to 400 x
        // 10 this is 10 x 100 pixels, against 1000 x 400 the other way round.
        std::vector<float> mid(std::size_t(h) * sw * 4);
        pass(
            src, mid.data(), h, int(sw), ty, false, sw * 4, [](int x, int) { return std::size_t(x) * 4; },
            keep);
        pass(
            mid.data(), result.pixels.data(), h, w, tx, true, 4,
            [&](int, int y) { return std::size_t(y) * sw * 4; }, round8);
    }
    return result;
}

} // namespace vantorix

namespace vantorix {

// Integer shrink factors for the box stage, never below 1. sw = 1000 and w = 300 give 3, so the
// box yields 334 columns that resampleExact takes down to 300; a side that grows gets 1 and passes
// through the box unchanged.
std::pair<int, int> boxFactors(int sw, int sh, int w, int h) {
    return {std::max(1, sw / w), std::max(1, sh / h)};
}

// m_sum16 uses max(sw, 0) because the members are built before the size check in the body runs;
// m_sum32 is allocated only when ky exceeds the 257 rows a 16-bit sum can hold.
BoxAccumulator::BoxAccumulator(int sw, int sh, int kx, int ky)
    : m_sw(sw), m_sh(sh), m_kx(kx), m_ky(ky), m_sum16(std::size_t(std::max(sw, 0)) * 4),
      m_sum32(ky > kRowsPerFlush ? m_sum16.size() : 0) {
    if (sw < 1 || sh < 1 || kx < 1 || ky < 1)
        throw std::invalid_argument("box averaging needs positive sizes");
    // Ceilings, so the last block row or column may be partial.
    m_out.width = (sw + kx - 1) / kx;
    m_out.height = (sh + ky - 1) / ky;
    m_out.pixels.resize(std::size_t(m_out.width) * std::size_t(m_out.height) * 4);
}

void BoxAccumulator::addRows(const std::uint8_t* rows, int count) {
    const std::size_t rowBytes = std::size_t(m_sw) * 4;
    // Rows beyond sh are ignored; m_row carries over between calls, so rows may come in batches of
    // any size.
    for (int i = 0; i < count && m_row < m_sh; ++i, ++m_row) {
        const std::uint8_t* row = rows + std::size_t(i) * rowBytes;
        const int by = m_row / m_ky;
        std::uint8_t* out = m_out.pixels.data() + std::size_t(by) * std::size_t(m_out.width) * 4;
        if (m_kx == 1 && m_ky == 1) {
            std::memcpy(out, row, rowBytes); // a block of one pixel is that pixel
            continue;
        }
        const int y0 = by * m_ky, y1 = std::min(m_sh, y0 + m_ky);
        // The 32-bit sums restart at the first row of each block.
        if (m_row == y0 && !m_sum32.empty())
            std::fill(m_sum32.begin(), m_sum32.end(), 0);
        // After a flush, or at the start of a block, the first row overwrites the 16-bit sums
        // instead of adding to stale ones.
        if (m_pending == 0)
            addRow<true>(m_sum16.data(), row, rowBytes);
        else
            addRow<false>(m_sum16.data(), row, rowBytes);
        ++m_pending;
        const bool last = m_row + 1 == y1;
        // Flushing keeps each 16-bit sum within 65535. With ky = 600 a block is flushed after 257
        // rows, 257 more, and the last 86.
        if (!m_sum32.empty() && (m_pending == kRowsPerFlush || last)) {
            for (std::size_t k = 0; k < rowBytes; ++k)
                m_sum32[k] += m_sum16[k];
            m_pending = 0;
        }
        if (last) {
            // y1 - y0 is the block's true height, which is smaller than ky for a partial last
            // block.
            if (m_sum32.empty())
                blockRow(m_sum16.data(), m_sw, m_kx, y1 - y0, out);
            else
                blockRow(m_sum32.data(), m_sw, m_kx, y1 - y0, out);
            // The reset lets the next block's first row set the 16-bit sums.
            m_pending = 0;
        }
    }
}

RgbaImage BoxAccumulator::take() {
    // Throws std::logic_error if fewer than sh rows have arrived; the result is moved out.
    if (m_row != m_sh)
        throw std::logic_error("box averaging ended before the last row");
    return std::move(m_out);
}

RgbaImage boxAverage(RgbaView source, int kx, int ky) {
    if (source.empty())
        throw std::invalid_argument("box averaging needs positive sizes");
    BoxAccumulator box(source.width, source.height, kx, ky);
    box.addRows(source.pixels, source.height);
    return box.take();
}

// max(w, 1) and max(h, 1) keep boxFactors from dividing by zero, because the members are built
// before the check in the body can throw.
Reducer::Reducer(int sw, int sh, int w, int h)
    : m_w(w), m_h(h), m_box(sw, sh, boxFactors(sw, sh, std::max(w, 1), std::max(h, 1)).first,
                            boxFactors(sw, sh, std::max(w, 1), std::max(h, 1)).second) {
    if (w < 1 || h < 1)
        throw std::invalid_argument("resampling needs positive sizes");
}

RgbaImage Reducer::finish() {
    return resampleExact(m_box.take(), m_w, m_h);
}

// The same two stages for a picture already in memory, with all of its rows passed in one call.
RgbaImage reduceExact(RgbaView source, int w, int h) {
    if (source.empty())
        throw std::invalid_argument("resampling needs positive sizes");
    Reducer reducer(source.width, source.height, w, h);
    reducer.addRows(source.pixels, source.height);
    return reducer.finish();
}

} // namespace vantorix
