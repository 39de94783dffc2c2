#pragma once

#include <cstdint>
#include <vector>

namespace vantorix {

// A small decoded picture: 8-bit red, green, blue and alpha per pixel, rows top to bottom,
// no padding. What the image module hands to the measures and to the previews.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    const std::uint8_t* at(int x, int y) const {
        return pixels.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
    }
    bool empty() const { return width == 0 || height == 0; }
};

} // namespace vantorix
