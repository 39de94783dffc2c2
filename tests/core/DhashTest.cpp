/*
 * Tests the difference code: each bit compares horizontally neighbouring grey values, two codes
 * are compared by counting the bits that differ, and classfiy_dHash applies this to two opened
 * pictures. A hand-worked 3x2 grid fixes the bit order, and uniform and falling images fix both
 * extremes on both grid sizes. Photo fixtures show that a copy or a change in alpha gives distance
 * 0, that a rescaled, recompressed copy stays within 375 bits, and that undecodable pixels raise
 * ImageError.
 */
#include "measures/Dhash.h"
#include "image/Picture.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

using namespace vantorix;

namespace {
GreyImage grey(int w, int h, std::vector<std::uint8_t> values) {
    return GreyImage{w, h, std::move(values)};
}
// Turns a list of 0s and 1s into a DiffCode; any non-zero value sets its bit.
DiffCode codeOf(std::initializer_list<int> bits) {
    DiffCode c;
    for (int b : bits)
        c.push_back(b != 0);
    return c;
}
} // namespace

TEST(Dhash, WorkedExample) {
    // Columns x = 0..2, rows y = 0..1; bits run column pair by column pair, top to bottom.
    const GreyImage img = grey(3, 2, {10, 5, 5, /* row 1 */ 0, 7, 3});
    // Pair x=0,1 gives 10>5, set, and 0>7, clear; pair x=1,2 gives 5>5, clear, and 7>3, set. That
    // makes 1,0,0,1, so a bit is set only when the left value is strictly greater. Against 1,1,0,0
    // the second and fourth bits differ, for a distance of 2.
    const DiffCode code = _dhash::getCode(img, {3, 2});
    EXPECT_EQ(code, codeOf({1, 0, 0, 1}));
    EXPECT_EQ(_dhash::compCode(code, codeOf({1, 1, 0, 0})), 2);
}

TEST(Dhash, UniformAndFallingPictures) {
    for (GridSize g : {kGridFine, kGridCoarse}) {
        // A row w values wide has w-1 neighbour pairs, so the code has (w-1)*h bits.
        const int bits = (g.w - 1) * g.h;
        GreyImage flat{g.w, g.h, std::vector<std::uint8_t>(std::size_t(g.w * g.h), 128)};
        GreyImage falling{g.w, g.h, {}};
        // Each value is 4 below its left neighbour, so every pair sets its bit and the falling
        // image is all ones.
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x)
                falling.pixels.push_back(std::uint8_t(250 - 4 * x));
        const DiffCode zeros = Dhash::getCode(flat, g);
        const DiffCode ones = Dhash::getCode(falling, g);
        ASSERT_EQ(zeros.size(), bits);
        EXPECT_EQ(Dhash::compCode(zeros, zeros), 0);
        EXPECT_EQ(Dhash::compCode(zeros, ones), bits);
        EXPECT_EQ(Dhash::compCode(ones, zeros), bits);
    }
}

TEST(Dhash, IdenticalCopiesAndAlphaGiveDistanceZero) {
    test::TempDir dir;
    const RgbaImage photo = test::photoLike(640, 480, 3);
    test::writeImage(photo, dir / "a.jpg", "jpg");
    std::filesystem::copy_file(dir / "a.jpg", dir / "b.jpg");
    // The same colours with alpha varying everywhere: alpha plays no part in the grey value.
    RgbaImage translucent = photo;
    // Steps over the alpha byte of each RGBA pixel, setting it to i % 251 so that it varies across
    // the image.
    for (std::size_t i = 3; i < translucent.pixels.size(); i += 4)
        translucent.pixels[i] = std::uint8_t(i % 251);
    test::writeImage(photo, dir / "c.png", "png");
    test::writeImage(translucent, dir / "d.png", "png", 90, true);

    const auto a = Picture::open(dir / "a.jpg"), b = Picture::open(dir / "b.jpg");
    EXPECT_EQ(Dhash::classfiy_dHash(a, b, kGridFine), 0);
    EXPECT_EQ(Dhash::classfiy_dHash(a, a, kGridCoarse), 0);
    EXPECT_EQ(Dhash::classfiy_dHash(Picture::open(dir / "c.png"), Picture::open(dir / "d.png"), kGridCoarse),
              0);
}

TEST(Dhash, ARecompressedRescaledCopyStaysClose) {
    test::TempDir dir;
    test::writeImage(test::photoLike(1600, 1200, 5), dir / "big.jpg", "jpg", 92);
    test::writeImage(test::photoLike(800, 600, 5), dir / "small.jpg", "jpg", 60);
    test::writeImage(test::photoLike(800, 600, 6), dir / "other.jpg", "jpg", 90);
    const auto big = Picture::open(dir / "big.jpg");
    // The same scene at half the size and much lower quality stays within 375 bits on the fine
    // grid, while the scene from another seed exceeds that.
    EXPECT_LE(Dhash::classfiy_dHash(big, Picture::open(dir / "small.jpg"), kGridFine), 375);
    EXPECT_GT(Dhash::classfiy_dHash(big, Picture::open(dir / "other.jpg"), kGridFine), 375);
}

TEST(Dhash, DamagedPixelsFailAsImageErrors) {
    test::TempDir dir;
    test::writeImage(test::photoLike(400, 300, 1), dir / "a.jpg", "jpg");
    const std::string bytes = test::readBytes(dir / "a.jpg");
    test::writeText(dir / "cut.jpg", bytes.substr(0, bytes.size() / 2));
    const auto cut = Picture::open(dir / "cut.jpg"); // the header still reads
    EXPECT_EQ(cut.width(), 400);
    // The header reads, but the code needs the pixels, so codeOf throws; a text file fails already
    // at open.
    EXPECT_THROW(Dhash::codeOf(cut, kGridFine), ImageError);
    test::writeText(dir / "text.jpg", "not a picture");
    EXPECT_THROW(Picture::open(dir / "text.jpg"), ImageError);
}
