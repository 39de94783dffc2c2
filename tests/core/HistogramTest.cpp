/*
 * Tests for histogram comparison of pictures: per-bin similarity, histograms of 768 bins (red at
 * 0–255, green at 256–511, blue at 512–767), whole-histogram comparison as the mean of the bin
 * similarities, and picture comparison after each picture is scaled to 256 by 256. Truncated files
 * must throw ImageError.
 */
#include "measures/Histogram.h"
#include "image/Picture.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <numeric>

namespace vantorix {
namespace {

using test::TempDir;

// One pair of counts for a single bin and the exact double that binSimilarity must return for it.
struct BinCase {
    std::uint32_t a;
    std::uint32_t b;
    double similarity;
};

TEST(HistogramTest, BinSimilarityIsComputedInTheStatedOrder) {
    // Each pair is listed both ways round, so the result must not depend on argument order; two
    // empty bins count as fully alike.
    const BinCase cases[] = {
        {100, 80, 0.8},
        {80, 100, 0.8},
        {0, 5, 0.0},
        {5, 0, 0.0},
        {7, 7, 1.0},
        {0, 0, 1.0},
        // 1 - 7/10, not 3/10: the last bit differs and decides thresholds.
        {3, 10, 0.30000000000000004},
        {10, 3, 0.30000000000000004},
        {65536, 1, 1.0 - 65535.0 / 65536.0},
    };
    for (const BinCase& c : cases)
        EXPECT_EQ(binSimilarity(c.a, c.b), c.similarity) << c.a << " vs " << c.b;
}

TEST(HistogramTest, CountsRedGreenBlueAndDropsAlphaWithoutBlending) {
    // The column at x 0 holds two pixels of 200,100,50 and the other two columns hold four pixels
    // of 1,2,3. So green 100 lands in bin 356 and blue 50 in bin 562.
    const RgbaImage im = test::makeImage(3, 2, [](int x, int) -> std::array<std::uint8_t, 4> {
        return x == 0 ? std::array<std::uint8_t, 4>{200, 100, 50, 0}
                      : std::array<std::uint8_t, 4>{1, 2, 3, 255};
    });
    const RgbHistogram h = histogramOf(im);
    EXPECT_EQ(h[200], 2u);
    EXPECT_EQ(h[356], 2u);
    EXPECT_EQ(h[562], 2u);
    EXPECT_EQ(h[1], 4u);
    EXPECT_EQ(h[258], 4u);
    EXPECT_EQ(h[515], 4u);
    // Six pixels times three channels gives 18 counts, so no alpha bin exists.
    EXPECT_EQ(std::accumulate(h.begin(), h.end(), 0u), 18u);
}

TEST(HistogramTest, MeanOfBinsOverWholeHistograms) {
    RgbHistogram a{}, b{};
    a[10] = a[266] = a[522] = 100;
    EXPECT_EQ(compareHistograms(a, a), 1.0);
    b[20] = b[276] = b[532] = 100; // another colour in all three channels
    // Six bins differ completely, each scoring 0, and the other 762 are empty in both, each
    // scoring 1: mean 762/768.
    EXPECT_EQ(compareHistograms(a, b), 762.0 / 768.0);
    b = a;
    b[522] = 0;
    b[530] = 100; // differs in blue only
    EXPECT_EQ(compareHistograms(a, b), 766.0 / 768.0);

    // Complementary levels in every channel share no bin.
    RgbHistogram even{}, odd{};
    for (std::size_t i = 0; i < 768; ++i)
        (i % 2 == 0 ? even : odd)[i] = 7;
    EXPECT_EQ(compareHistograms(even, odd), 0.0);
}

TEST(HistogramTest, PicturesAreComparedAfterScalingTo256) {
    TempDir dir;
    test::writeImage(test::photoLike(320, 200, 1), dir / "photo.jpg", "jpg");
    std::filesystem::copy_file(dir / "photo.jpg", dir / "copy.jpg");
    test::writeImage(test::photoLike(90, 300, 2), dir / "other.png", "png");
    test::writeImage(test::solid(40, 30, 10, 20, 30), dir / "a.png", "png");
    test::writeImage(test::solid(500, 20, 40, 50, 60), dir / "b.png", "png");
    test::writeImage(test::solid(30, 40, 10, 20, 99), dir / "c.png", "png");

    const Picture photo = Picture::open(dir / "photo.jpg");
    const Picture copy = Picture::open(dir / "copy.jpg");
    const Picture other = Picture::open(dir / "other.png");
    EXPECT_EQ(_histogram::classfiy_histogram(photo, photo), 1.0);
    EXPECT_EQ(_histogram::classfiy_histogram(photo, copy), 1.0);
    const double there = _histogram::classfiy_histogram(photo, other);
    EXPECT_LT(there, 1.0);
    EXPECT_EQ(_histogram::classfiy_histogram(other, photo), there);

    const RgbHistogram h = histogramOf(photo);
    // 65536 is 256 times 256, so the 320 by 200 photo is counted as 256 by 256 pixels per channel.
    EXPECT_EQ(std::accumulate(h.begin(), h.begin() + 256, 0u), 65536u);
    EXPECT_EQ(std::accumulate(h.begin() + 512, h.end(), 0u), 65536u);

    // One colour each, whatever the size: only the six (or two) occupied bins disagree.
    const Picture a = Picture::open(dir / "a.png");
    EXPECT_EQ(_histogram::classfiy_histogram(a, Picture::open(dir / "b.png")), 762.0 / 768.0);
    // c differs from a only in blue (99 against 30), so just two bins disagree.
    EXPECT_EQ(_histogram::classfiy_histogram(a, Picture::open(dir / "c.png")), 766.0 / 768.0);
}

TEST(HistogramTest, TransparentPixelsKeepTheirColour) {
    TempDir dir;
    test::writeImage(test::solid(16, 16, 200, 100, 50, 0), dir / "clear.png", "png", 90, true);
    const RgbHistogram h = histogramOf(Picture::open(dir / "clear.png"));
    // All 256 scaled pixels keep the fully transparent colour 200,100,50 unchanged.
    EXPECT_EQ(h[200], 65536u);
    EXPECT_EQ(h[356], 65536u);
    EXPECT_EQ(h[562], 65536u);
}

TEST(HistogramTest, UndecodablePixelsFail) {
    TempDir dir;
    test::writeImage(test::photoLike(400, 300, 3), dir / "whole.jpg", "jpg");
    const std::string bytes = test::readBytes(dir / "whole.jpg");
    // The first 60 percent of the bytes keeps the header readable, so opening succeeds, but the
    // pixels cannot be decoded.
    test::writeText(dir / "cut.jpg", bytes.substr(0, bytes.size() * 6 / 10));
    const Picture cut = Picture::open(dir / "cut.jpg"); // the header is intact
    EXPECT_EQ(cut.width(), 400);
    EXPECT_THROW(_histogram::classfiy_histogram(cut, Picture::open(dir / "whole.jpg")), ImageError);
}

} // namespace
} // namespace vantorix
