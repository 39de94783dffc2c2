/*
 * Tests resampleExact: its output size is exact, a solid colour stays unchanged, and the result
 * does not depend on which axis the shapes make it resample first.
 */
#include "image/Resample.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

using namespace vantorix;

namespace {

// Swaps the axes, so pixel (x, y) moves to (y, x). For a 3x2 input the output is 2x3, and input
// pixel (2, 1) lands at byte offset (2·2 + 1)·4 = 20.
RgbaImage transposed(const RgbaImage& in) {
    RgbaImage out;
    out.width = in.height;
    out.height = in.width;
    out.pixels.resize(in.pixels.size());
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            for (int c = 0; c < 4; ++c)
                out.pixels[(std::size_t(x) * std::size_t(out.width) + std::size_t(y)) * 4 + std::size_t(c)] =
                    in.pixels[(std::size_t(y) * std::size_t(in.width) + std::size_t(x)) * 4 + std::size_t(c)];
    return out;
}

} // namespace

// Which pass runs first depends on the shapes; a picture and its mirror image across the
// diagonal take opposite orders, so each order must give the mirror of the other's result.
TEST(Resample, MirroredPicturesGiveMirroredResults) {
    const struct {
        int w, h, tw, th;
    } cases[] = {{1, 300, 20, 10}, {7, 5000, 256, 256}, {640, 480, 51, 50}, {3, 2, 200, 150}};
    for (const auto& c : cases) {
        const RgbaImage picture = test::photoLike(c.w, c.h, 5);
        const RgbaImage direct = resampleExact(picture, c.tw, c.th);
        // Transposing, resampling to the swapped target and transposing back must give identical
        // bytes.
        const RgbaImage viaMirror = transposed(resampleExact(transposed(picture), c.th, c.tw));
        EXPECT_EQ(direct.pixels, viaMirror.pixels) << c.w << "x" << c.h << " -> " << c.tw << "x" << c.th;
    }
}

TEST(Resample, SolidStaysSolidAndSizeIsExact) {
    // The width grows from 1 to 7 while the height shrinks from 5000 to 6. The opaque alpha of 255
    // must stay too.
    const RgbaImage out = resampleExact(test::solid(1, 5000, 10, 200, 30), 7, 6);
    ASSERT_EQ(out.width, 7);
    ASSERT_EQ(out.height, 6);
    for (std::size_t i = 0; i < out.pixels.size(); i += 4)
        EXPECT_EQ(
            (std::array<int, 4>{out.pixels[i], out.pixels[i + 1], out.pixels[i + 2], out.pixels[i + 3]}),
            (std::array<int, 4>{10, 200, 30, 255}));
}
