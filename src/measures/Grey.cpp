/*
 * Converts RGBA to one luma byte per pixel; the 16-bit weights sum to 65536, so white stays 255,
 * and adding 32768 rounds to nearest.
 */
#include "Grey.h"

namespace vantorix {

GreyImage greyFromRgba(const RgbaImage& rgba) {
    GreyImage out;
    out.width = rgba.width;
    out.height = rgba.height;
    const std::size_t n = std::size_t(rgba.width) * std::size_t(rgba.height);
    out.pixels.resize(n);
    const std::uint8_t* p = rgba.pixels.data();
    for (std::size_t i = 0; i < n; ++i, p += 4)
        out.pixels[i] = std::uint8_t((19595u * p[0] + 38470u * p[1] + 7471u * p[2] + 32768u) >> 16);
    return out;
}

} // namespace vantorix
