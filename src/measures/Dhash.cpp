/*
 * Builds difference codes from grey grids and compares them. codeOf scales a picture to the grid,
 * converts it to grey and reads one bit per pair of horizontal neighbours. classfiy_dHash returns
 * the Hamming distance of two such codes.
 */
#include "Dhash.h"

#include "image/Picture.h"

#include <bit>
#include <stdexcept>

namespace vantorix {

void DiffCode::push_back(bool bit) {
    // A zeroed word starts at every 64th bit, so 2500 bits take 40 words.
    if (m_bits % 64 == 0)
        m_words.push_back(0);
    if (bit)
        m_words.back() |= std::uint64_t(1) << (unsigned(m_bits) % 64);
    ++m_bits;
}

DiffCode Dhash::getCode(const GreyImage& img, GridSize size) {
    if (img.width != size.w || img.height != size.h)
        throw std::invalid_argument("grey picture is not of the grid size");
    DiffCode code;
    // The outer loop runs over columns, giving (w - 1) * h bits: 2500 for 51 x 50, and 36 for 7 x
    // 6.
    for (int x = 0; x <= size.w - 2; ++x)
        for (int y = 0; y < size.h; ++y)
            code.push_back(img.at(x + 1, y) < img.at(x, y));
    return code;
}

int Dhash::compCode(const DiffCode& code1, const DiffCode& code2) {
    if (code1.size() != code2.size())
        throw std::invalid_argument("codes of different lengths");
    int d = 0;
    const auto& a = code1.words();
    const auto& b = code2.words();
    for (std::size_t i = 0; i < a.size(); ++i)
        d += std::popcount(a[i] ^ b[i]);
    return d;
}

DiffCode Dhash::codeOf(const Picture& image, GridSize size) {
    return getCode(greyFromRgba(scaledRgba(image, size.w, size.h)), size);
}

int Dhash::classfiy_dHash(const Picture& image1, const Picture& image2, GridSize size) {
    return compCode(codeOf(image1, size), codeOf(image2, size));
}

} // namespace vantorix
