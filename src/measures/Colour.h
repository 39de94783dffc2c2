#pragma once

#include "Dhash.h"
#include "image/RgbaImage.h"

#include <cstdint>
#include <vector>

namespace vantorix {

class Picture;

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// One distinct RGBA value of a picture and the number of its pixels.
struct ColourEntry {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    std::uint32_t count = 0;
};

inline constexpr GridSize kColourBox{200, 200};
inline constexpr GridSize kBlackWhiteBox{100, 100};

// The distinct RGBA values in the order of their first pixel, rows top to bottom. The
// order decides ties of the dominant colour, so it must never depend on a hash layout.
std::vector<ColourEntry> colourList(const RgbaImage& rgba);

// HSV saturation; each channel is divided by 255.0 before anything else.
double saturationOf(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// Studio-range BT.601 luma in 13-bit fixed point: 16 for black, 235 for white.
int lumaOf(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Each entry that is neither fully transparent nor near white scores
// (saturation + 0.1) * count; the first strictly best wins. Black when none counts.
Rgb dominantColour(const std::vector<ColourEntry>& list);
Rgb dominantColour(const RgbaImage& rgba);
// RGBA, shrunk to fit the box (see fittedRgba). Throws ImageError.
Rgb dominantColour(const Picture& picture, GridSize box);

// 100 for equal colours, falling linearly with their Euclidean distance.
double colourSimilarity(Rgb c1, Rgb c2);
bool isGrey(Rgb c);

// Dominant colour, colour similarity, black-and-white test. Never instantiated; the scans
// reach it as `_color`.
class Colour {
  public:
    Colour() = delete;

    static Rgb get_dominant_color(const Picture& image, GridSize size);
    static double comparecolor(const Picture& img1, const Picture& img2, GridSize size = kColourBox);
    static bool BWecolor(const Picture& img1, GridSize size = kBlackWhiteBox);
};
using _color = Colour;

} // namespace vantorix
