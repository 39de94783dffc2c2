#pragma once

#include "Grey.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vantorix {

class Picture;

struct GridSize {
    int w;
    int h;
};
inline constexpr GridSize kGridFine{51, 50}; // 2500-bit codes, the whole-tree search
inline constexpr GridSize kGridCoarse{7, 6}; // 36-bit codes, single folder and duplicate groups

// A difference code: bit x * h + y is 1 when pixel (x + 1, y) is darker than pixel (x, y).
class DiffCode {
  public:
    DiffCode() = default;
    // A code of `bits` bits kept as words, bit i in bit i % 64 of word i / 64.
    DiffCode(std::vector<std::uint64_t> words, int bits) : m_words(std::move(words)), m_bits(bits) {}
    void push_back(bool bit);
    int size() const { return m_bits; }
    bool operator[](int i) const { return (m_words[std::size_t(i) / 64] >> (unsigned(i) % 64)) & 1u; }
    const std::vector<std::uint64_t>& words() const { return m_words; }
    bool operator==(const DiffCode&) const = default;

  private:
    std::vector<std::uint64_t> m_words;
    int m_bits = 0;
};

// The difference hash. Never instantiated; the scans reach it as `_dhash`.
class Dhash {
  public:
    Dhash() = delete;

    // `img` must be exactly `size`.
    static DiffCode getCode(const GreyImage& img, GridSize size);
    // Hamming distance; both codes have the same length.
    static int compCode(const DiffCode& code1, const DiffCode& code2);
    // Scale to the grid, RGBA, grey, code. Throws ImageError.
    static DiffCode codeOf(const Picture& image, GridSize size);
    static int classfiy_dHash(const Picture& image1, const Picture& image2, GridSize size);
};
using _dhash = Dhash;

// The score of a difference-code distance d, 100 for equal codes; each grid has its own
// scale. Both searches and the duplicate groups score by these.
constexpr double scoreFine(int d) { // 51 x 50
    return (100.0 / (50.0 * 50.0)) * (2500 - d);
}
constexpr double scoreCoarse(int d) { // 7 x 6
    return 100 - 2.38 * d;
}

} // namespace vantorix
