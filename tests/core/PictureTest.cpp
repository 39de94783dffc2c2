#include "image/Picture.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

using namespace vantorix;

TEST(FitToBox, TruncatesEachSide) {
    const struct {
        int w, h, nw, nh;
    } cases[] = {
        {224, 194, 190, 165}, {100, 67, 246, 164}, {19, 10, 249, 131}, {500, 330, 250, 165},
        {100, 66, 250, 165},  {250, 165, 250, 165}, {2000, 1, 250, 0},  {1, 2000, 0, 165},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitToBoxSize(c.w, c.h, 250, 165), std::make_pair(c.nw, c.nh)) << c.w << "x" << c.h;
}

TEST(FitToBox, ResizedPicturesHaveTheTruncatedSize) {
    test::TempDir dir;
    test::writeImage(test::photoLike(100, 67, 1), dir / "a.png", "png");
    test::writeImage(test::photoLike(19, 10, 1), dir / "b.png", "png");
    const RgbaImage a = resize(Picture::open(dir / "a.png"), 250, 165);
    EXPECT_EQ(a.width, 246);
    EXPECT_EQ(a.height, 164);
    const RgbaImage b = resize(Picture::open(dir / "b.png"), 250, 165);
    EXPECT_EQ(b.width, 249);
    EXPECT_EQ(b.height, 131);
    test::writeImage(test::photoLike(2000, 1, 1), dir / "line.png", "png");
    EXPECT_TRUE(resize(Picture::open(dir / "line.png"), 250, 165).empty());
}

TEST(Picture, FormatComesFromTheContent) {
    test::TempDir dir;
    test::writeImage(test::photoLike(64, 48, 2), dir / "really-png.jpg", "png");
    test::writeImage(test::photoLike(64, 48, 2), dir / "a[shrink=8].jpg", "jpg");
    const auto p = Picture::open(dir / "really-png.jpg");
    EXPECT_FALSE(p.isJpeg());
    EXPECT_EQ(scaledRgba(p, 7, 6).pixels.size(), 7u * 6u * 4u);
    // Option-like text in a name is part of the name, nothing else.
    const auto q = Picture::open(dir / "a[shrink=8].jpg");
    EXPECT_EQ(q.width(), 64);
    EXPECT_EQ(scaledRgba(q, 51, 50).width, 51);
}

TEST(Picture, ScaledAndFittedSizes) {
    test::TempDir dir;
    test::writeImage(test::photoLike(4000, 3000, 4), dir / "big.jpg", "jpg");
    test::writeImage(test::photoLike(150, 90, 4), dir / "small.png", "png");
    const auto big = Picture::open(dir / "big.jpg");
    for (auto [w, h] : {std::pair{51, 50}, {7, 6}, {256, 256}}) {
        const RgbaImage im = scaledRgba(big, w, h);
        EXPECT_EQ(im.width, w);
        EXPECT_EQ(im.height, h);
    }
    const RgbaImage fitted = fittedRgba(big, 200, 200);
    EXPECT_EQ(fitted.width, 200);
    EXPECT_EQ(fitted.height, 150);
    const RgbaImage kept = fittedRgba(Picture::open(dir / "small.png"), 200, 200);
    EXPECT_EQ(kept.width, 150); // never enlarged
    EXPECT_EQ(kept.height, 90);
}
