/*
 * Finds a picture's dominant colour and compares colours. colourList counts the distinct RGBA
 * values in first-pixel order, and dominantColour scores each entry by saturation and count,
 * skipping transparent and near-white ones. The Colour wrappers first shrink the picture to a box.
 */
#include "Colour.h"

#include "image/Picture.h"

#include <algorithm>
#include <cmath>

namespace vantorix {

std::vector<ColourEntry> colourList(const RgbaImage& rgba) {
    std::vector<ColourEntry> list;
    const std::size_t n = std::size_t(rgba.width) * std::size_t(rgba.height);
    // Open addressing, at most half full: each slot holds the colour in its high half and
    // its list position + 1 in its low half (0 marks an empty slot).
    int bits = 4;
    // The table starts at 16 slots and doubles until it has at least 2n; for 40000 pixels, 80000
    // needs bits = 17, which gives 131072 slots.
    while ((std::size_t(1) << bits) < 2 * n)
        ++bits;
    const std::size_t mask = (std::size_t(1) << bits) - 1;
    std::vector<std::uint64_t> slots(mask + 1, 0);
    const std::uint8_t* p = rgba.pixels.data();
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        const std::uint32_t key =
            std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
        // Multiplicative hash in 32-bit arithmetic; the top `bits` bits of the product pick the
        // first slot, and collisions probe forward with wrap-around.
        std::size_t at = std::size_t((key * 0x9E3779B1u) >> (32 - bits)) & mask;
        for (;;) {
            const std::uint64_t slot = slots[at];
            if (slot == 0) {
                list.push_back(ColourEntry{p[0], p[1], p[2], p[3], 1});
                // The low half is list.size() after the push, so it is at least 1 and an occupied
                // slot is never 0, even for key 0.
                slots[at] = std::uint64_t(key) << 32 | std::uint64_t(list.size());
                break;
            }
            if (std::uint32_t(slot >> 32) == key) {
                ++list[std::size_t(std::uint32_t(slot)) - 1].count;
                break;
            }
            at = (at + 1) & mask;
        }
    }
    return list;
}

double saturationOf(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const double rf = r / 255.0;
    const double gf = g / 255.0;
    const double bf = b / 255.0;
    const double hi = std::max({rf, gf, bf});
    const double lo = std::min({rf, gf, bf});
    if (hi == lo)
        return 0.0;
    return (hi - lo) / hi;
}

int lumaOf(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // 4096 rounds to nearest and 131072 adds the offset of 16; white gives 1929348 >> 13 = 235.
    return (2104 * r + 4130 * g + 802 * b + 4096 + 131072) >> 13;
}

Rgb dominantColour(const std::vector<ColourEntry>& list) {
    double best = 0.0;
    Rgb result;
    for (const ColourEntry& e : list) {
        if (e.a == 0)
            continue;
        const double s = saturationOf(e.r, e.g, e.b);
        const int y = lumaOf(e.r, e.g, e.b);
        // Skips luma 214 and above: (214 - 16) / 219 ≈ 0.904, while 213 gives about 0.8995.
        if ((y - 16.0) / 219 > 0.9)
            continue;
        // The +0.1 keeps grey entries in play: grey with count 100 scores 10, while pure red with
        // count 10 scores 11 and wins.
        const double score = (s + 0.1) * double(e.count);
        if (score > best) {
            best = score;
            result = Rgb{e.r, e.g, e.b};
        }
    }
    return result;
}

Rgb dominantColour(const RgbaImage& rgba) {
    return dominantColour(colourList(rgba));
}

Rgb dominantColour(const Picture& picture, GridSize box) {
    return dominantColour(fittedRgba(picture, box.w, box.h));
}

double colourSimilarity(Rgb c1, Rgb c2) {
    const int dr = int(c1.r) - int(c2.r);
    const int dg = int(c1.g) - int(c2.g);
    const int db = int(c1.b) - int(c2.b);
    // The sum is an exact integer in a double, so the square root is correctly rounded.
    const double d = std::sqrt(double(dr * dr + dg * dg + db * db));
    // Black against white gives d ≈ 441.673, a score just under 0.
    return (1 - d / 441.67) * 100;
}

bool isGrey(Rgb c) {
    return c.r == c.g && c.g == c.b;
}

Rgb Colour::get_dominant_color(const Picture& image, GridSize size) {
    return dominantColour(image, size);
}

double Colour::comparecolor(const Picture& img1, const Picture& img2, GridSize size) {
    return colourSimilarity(get_dominant_color(img1, size), get_dominant_color(img2, size));
}

// A picture where nothing counts yields black, which isGrey reports as true.
bool Colour::BWecolor(const Picture& img1, GridSize size) {
    return isGrey(get_dominant_color(img1, size));
}

} // namespace vantorix
