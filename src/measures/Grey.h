#pragma once

#include "image/RgbaImage.h"

#include <cstdint>
#include <vector>

namespace vantorix {

struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    std::uint8_t at(int x, int y) const {
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

// ITU-R BT.601 luma of each pixel's red, green and blue, rounded to nearest; alpha plays no part.
GreyImage greyFromRgba(const RgbaImage& rgba);

} // namespace vantorix
