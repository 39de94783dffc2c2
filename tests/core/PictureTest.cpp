/*
 * Tests picture handling: box-fitted sizes and resizing, format detection from the file content,
 * scaled and fitted decoding, a folder of regression inputs run through every measure, and JPEG
 * sizes read past long metadata.
 */
#include "image/Picture.h"
#include "measures/Colour.h"
#include "measures/Dhash.h"
#include "measures/Histogram.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vantorix;

// Each side is truncated, not rounded, and small pictures are enlarged: 19x10 becomes 249x131. A
// 2000x1 line scales to a width of 250, and its height 1·250/2000 = 0.125 truncates to 0.
TEST(FitToBox, TruncatesEachSide) {
    const struct {
        int w, h, nw, nh;
    } cases[] = {
        {224, 194, 190, 165}, {100, 67, 246, 164},  {19, 10, 249, 131}, {500, 330, 250, 165},
        {100, 66, 250, 165},  {250, 165, 250, 165}, {2000, 1, 250, 0},  {1, 2000, 0, 165},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitToBoxSize(c.w, c.h, 250, 165), std::make_pair(c.nw, c.nh)) << c.w << "x" << c.h;
}

TEST(FitToBox, ResizedPicturesHaveTheTruncatedSize) {
    test::TempDir dir;
    test::writeImage(test::photoLike(100, 67, 1), dir / "a.png", "png");
    test::writeImage(test::photoLike(19, 10, 1), dir / "b.png", "png");
    // resize gives the same truncated sizes on decoded pictures.
    const RgbaImage a = resize(Picture::open(dir / "a.png"), 250, 165);
    EXPECT_EQ(a.width, 246);
    EXPECT_EQ(a.height, 164);
    const RgbaImage b = resize(Picture::open(dir / "b.png"), 250, 165);
    EXPECT_EQ(b.width, 249);
    EXPECT_EQ(b.height, 131);
    test::writeImage(test::photoLike(2000, 1, 1), dir / "line.png", "png");
    // A side that truncates to 0 gives an empty image, not an error.
    EXPECT_TRUE(resize(Picture::open(dir / "line.png"), 250, 165).empty());
}

TEST(Picture, FormatComesFromTheContent) {
    test::TempDir dir;
    // This PNG carries a .jpg name, so isJpeg must come from the bytes.
    test::writeImage(test::photoLike(64, 48, 2), dir / "really-png.jpg", "png");
    test::writeImage(test::photoLike(64, 48, 2), dir / "a[shrink=8].jpg", "jpg");
    const auto p = Picture::open(dir / "really-png.jpg");
    EXPECT_FALSE(p.isJpeg());
    // The scaled image holds 4 bytes per pixel: 7·6·4 = 168.
    EXPECT_EQ(scaledRgba(p, 7, 6).pixels.size(), 7u * 6u * 4u);
    // Option-like text in a name is part of the name, nothing else.
    const auto q = Picture::open(dir / "a[shrink=8].jpg");
    EXPECT_EQ(q.width(), 64);
    EXPECT_EQ(scaledRgba(q, 51, 50).width, 51);
}

TEST(Picture, ScaledAndFittedSizes) {
    test::TempDir dir;
    // The huge JPEG checks that scaled output hits the exact size asked for, even a square 256x256
    // from 4:3.
    test::writeImage(test::photoLike(4000, 3000, 4), dir / "big.jpg", "jpg");
    test::writeImage(test::photoLike(150, 90, 4), dir / "small.png", "png");
    const auto big = Picture::open(dir / "big.jpg");
    for (auto [w, h] : {std::pair{51, 50}, {7, 6}, {256, 256}}) {
        const RgbaImage im = scaledRgba(big, w, h);
        EXPECT_EQ(im.width, w);
        EXPECT_EQ(im.height, h);
    }
    // 4000x3000 into 200x200 scales by 1/20 to 200x150, keeping the aspect.
    const RgbaImage fitted = fittedRgba(big, 200, 200);
    EXPECT_EQ(fitted.width, 200);
    EXPECT_EQ(fitted.height, 150);
    const RgbaImage kept = fittedRgba(Picture::open(dir / "small.png"), 200, 200);
    EXPECT_EQ(kept.width, 150); // never enlarged
    EXPECT_EQ(kept.height, 90);
}

// Inputs the fuzzer found troublesome: each must open and measure, or fail as an ImageError.
TEST(FuzzRegressions, EveryMeasureEndsCleanly) {
    int files = 0;
    // Each file must open and pass every measure, or throw ImageError. Any other exception, or a
    // crash, fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(VANTORIX_FUZZ_REGRESSIONS)) {
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        try {
            const Picture p = Picture::open(entry.path());
            (void)Dhash::codeOf(p, kGridFine);
            (void)Dhash::codeOf(p, kGridCoarse);
            (void)histogramOf(p, kHistogramSize);
            (void)Colour::get_dominant_color(p, kColourBox);
            (void)Colour::BWecolor(p, kBlackWhiteBox);
            (void)resize(p, 250, 165);
        } catch (const ImageError&) {
        }
    }
    // An empty or missing folder would otherwise pass without checking anything.
    EXPECT_GT(files, 0);
}

// Metadata before the frame header can exceed the bytes first read for the header.
TEST(PictureOpen, JpegWithLongMetadataStillHasItsSize) {
    test::TempDir dir;
    test::writeImage(test::photoLike(320, 200, 3), dir / "plain.jpg", "jpg");
    const std::string jpeg = test::readBytes(dir / "plain.jpg");
    std::string comments;
    for (int i = 0; i < 3; ++i) {
        // The JPEG length field is big-endian: 40000 >> 8 = 156 and 40000 & 0xFF = 64, with
        // 156·256 + 64 = 40000. The payload is 39998 bytes.
        const std::size_t length = 40000; // includes the two length bytes
        comments += "\xFF\xFE";
        comments += char(length >> 8);
        comments += char(length & 0xFF);
        comments += std::string(length - 2, 'x');
    }
    const std::filesystem::path file = dir / "long.jpg";
    // The three comment segments, 120006 bytes in all, go right after the two-byte start-of-image
    // marker and before the frame header.
    test::writeText(file, jpeg.substr(0, 2) + comments + jpeg.substr(2));
    const Picture p = Picture::open(file);
    EXPECT_EQ(p.width(), 320);
    EXPECT_EQ(p.height(), 200);
    EXPECT_EQ(scaledRgba(p, 7, 6).width, 7);
}
