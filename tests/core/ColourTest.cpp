/*
 * Checks the colour measures: per-channel saturation, studio-range luma, an image's colour list in
 * first-appearance order, the saturation-weighted dominant colour, and a distance-based similarity
 * score. It then runs them through the _color functions on pictures that were written and opened
 * again. Each table case feeds dominantColour both as a list and, through pictureOf, as a one-row
 * image, and the two results must agree. The file-based tests also check that small pictures are
 * not scaled up and that a truncated file raises ImageError once its pixels are read.
 */
#include "measures/Colour.h"
#include "image/Picture.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

namespace vantorix {
namespace {

using test::TempDir;

// Count comes first and alpha defaults to 255, so an entry is opaque unless a fifth value is
// given.
ColourEntry entry(std::uint32_t count, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    return ColourEntry{r, g, b, a, count};
}

// A picture holding the entries' pixels in list order, so its colour list is that list.
RgbaImage pictureOf(const std::vector<ColourEntry>& list) {
    std::vector<std::array<std::uint8_t, 4>> pixels;
    for (const ColourEntry& e : list)
        pixels.insert(pixels.end(), e.count, {e.r, e.g, e.b, e.a});
    // Each entry's count becomes that many adjacent pixels in the single row, so scanning the row
    // rebuilds the same entries in the same order.
    return test::makeImage(int(pixels.size()), 1, [&](int x, int) { return pixels[std::size_t(x)]; });
}

// The first two triples have the same proportions yet differ in the last bit, so their exact
// values fix the order of the arithmetic. The 'last bit of saturation' cases below depend on that
// difference.
TEST(ColourTest, SaturationDividesEachChannelFirst) {
    EXPECT_EQ(saturationOf(33, 22, 11), 0.6666666666666667);
    EXPECT_EQ(saturationOf(153, 102, 51), 0.6666666666666666);
    EXPECT_EQ(saturationOf(255, 0, 0), 1.0);
    EXPECT_EQ(saturationOf(0, 0, 0), 0.0);
    EXPECT_EQ(saturationOf(128, 128, 128), 0.0);
}

// Black maps to 16 and white to 235. Grey 229 lands on 213 and grey 230 on 214, the pair the
// dominant-colour table uses to place its cut on light colours.
TEST(ColourTest, StudioRangeLuma) {
    const struct {
        Rgb c;
        int y;
    } cases[] = {
        {{0, 0, 0}, 16},        {{255, 255, 255}, 235}, {{128, 128, 128}, 126}, {{255, 0, 0}, 81},
        {{229, 229, 229}, 213}, {{230, 230, 230}, 214}, {{255, 255, 0}, 210},   {{255, 220, 220}, 214},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lumaOf(c.c.r, c.c.g, c.c.b), c.y) << int(c.c.r) << "," << int(c.c.g) << "," << int(c.c.b);
}

// Pixels are read row by row. The 9-grey at (0,0) comes first and the opaque (1,2,3) at (1,0)
// second; the transparent (1,2,3) first appears at (0,1), so it is third.
TEST(ColourTest, ColourListKeepsFirstAppearanceOrder) {
    const RgbaImage im = test::makeImage(3, 2, [](int x, int y) -> std::array<std::uint8_t, 4> {
        static const std::array<std::uint8_t, 4> px[2][3] = {{{9, 9, 9, 255}, {1, 2, 3, 255}, {9, 9, 9, 255}},
                                                             {{1, 2, 3, 0}, {1, 2, 3, 255}, {9, 9, 9, 255}}};
        return px[y][x];
    });
    const std::vector<ColourEntry> list = colourList(im);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].r, 9);
    EXPECT_EQ(list[0].count, 3u);
    EXPECT_EQ(list[1].r, 1);
    EXPECT_EQ(list[1].a, 255);
    EXPECT_EQ(list[1].count, 2u);
    EXPECT_EQ(list[2].a, 0); // same colour, other alpha: an entry of its own
    EXPECT_EQ(list[2].count, 1u);
}

// Together the cases bound the weighting. Five reds beat twenty greys, and one red beats ten greys
// yet loses to twelve, so a fully saturated pixel weighs strictly between ten and twelve grey
// ones. Alpha 0 is skipped but alpha 1 counts, and light colours such as cream or grey 230 are
// skipped. Ties keep the earlier entry, 33,22,11 wins in either order by its last bit of
// saturation, and when nothing counts the result is black.
TEST(ColourTest, DominantColourWeighsSaturationAndSkipsTransparentAndLight) {
    const struct {
        const char* what;
        std::vector<ColourEntry> list;
        Rgb dominant;
    } cases[] = {
        {"worked example",
         {entry(20, 128, 128, 128), entry(5, 255, 0, 0), entry(4, 255, 255, 255), entry(1, 0, 0, 255, 0)},
         {255, 0, 0}},
        {"sixty greys win",
         {entry(60, 128, 128, 128), entry(5, 255, 0, 0), entry(4, 255, 255, 255), entry(1, 0, 0, 255, 0)},
         {128, 128, 128}},
        {"equal scores: the earlier entry", {entry(2, 255, 0, 0), entry(2, 0, 255, 0)}, {255, 0, 0}},
        {"equal scores, other order", {entry(2, 0, 255, 0), entry(2, 255, 0, 0)}, {0, 255, 0}},
        {"last bit of saturation", {entry(3, 153, 102, 51), entry(3, 33, 22, 11)}, {33, 22, 11}},
        {"last bit, other order", {entry(3, 33, 22, 11), entry(3, 153, 102, 51)}, {33, 22, 11}},
        {"ten greys lose to one red", {entry(10, 100, 100, 100), entry(1, 255, 0, 0)}, {255, 0, 0}},
        {"twelve greys beat one red", {entry(1, 255, 0, 0), entry(12, 100, 100, 100)}, {100, 100, 100}},
        {"partly transparent counts", {entry(5, 0, 0, 255, 0), entry(1, 10, 200, 10, 1)}, {10, 200, 10}},
        {"all transparent", {entry(9, 255, 0, 0, 0)}, {0, 0, 0}},
        {"all near white", {entry(9, 255, 255, 200), entry(3, 230, 230, 230)}, {0, 0, 0}},
        {"the lightest grey that counts",
         {entry(1, 229, 229, 229), entry(50, 230, 230, 230)},
         {229, 229, 229}},
        {"yellow counts", {entry(1, 255, 255, 0)}, {255, 255, 0}},
        {"empty list", {}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dominantColour(c.list), c.dominant) << c.what;
        if (!c.list.empty()) {
            // The image built by pictureOf must give the same dominant colour as its list, which
            // ties list and pixel paths together.
            EXPECT_EQ(dominantColour(pictureOf(c.list)), c.dominant) << c.what << " (from pixels)";
        }
    }
}

// The score falls linearly with Euclidean distance over 441.67. Red to black is 255 apart, giving
// 100*(1-255/441.67) ≈ 42.26, and (10,20,30) to (13,24,30) is 5 apart, giving about 98.87.
// Swapping the arguments changes nothing.
TEST(ColourTest, ColourSimilarity) {
    EXPECT_EQ(colourSimilarity({255, 0, 0}, {0, 0, 0}), 42.264586682364666);
    EXPECT_EQ(colourSimilarity({10, 20, 30}, {13, 24, 30}), 98.86793307220323);
    EXPECT_EQ(colourSimilarity({13, 24, 30}, {10, 20, 30}), 98.86793307220323);
    EXPECT_EQ(colourSimilarity({77, 1, 200}, {77, 1, 200}), 100.0);
    // 441.67 is a little below the cube's diagonal, so opposite corners go just below 0.
    const double corners = colourSimilarity({0, 0, 255}, {255, 255, 0});
    EXPECT_LT(corners, 0.0);
    EXPECT_NEAR(corners, -0.000669, 0.0000005);
}

// Grey means all three channels are equal; one step off in any channel is not grey.
TEST(ColourTest, BlackAndWhiteIsAGreyDominantColour) {
    EXPECT_TRUE(isGrey({120, 120, 120}));
    EXPECT_TRUE(isGrey({0, 0, 0}));
    EXPECT_FALSE(isGrey({120, 121, 119}));
    EXPECT_FALSE(isGrey({120, 120, 121}));
}

// Pictures go through the file format and Picture::open before they are measured. Identical bytes
// give exactly 100, and red against black matches colourSimilarity's 42.26 in either order.
TEST(ColourTest, PicturesThroughTheBox) {
    TempDir dir;
    test::writeImage(test::photoLike(640, 480, 4), dir / "photo.jpg", "jpg");
    std::filesystem::copy_file(dir / "photo.jpg", dir / "copy.jpg");
    test::writeImage(test::solid(300, 120, 120, 121, 119), dir / "almost.png", "png");
    test::writeImage(test::solid(300, 120, 120, 120, 120), dir / "grey.png", "png");
    test::writeImage(test::solid(50, 50, 255, 0, 0, 0), dir / "clear.png", "png", 90, true);
    test::writeImage(test::solid(250, 250, 255, 255, 200), dir / "cream.png", "png");
    test::writeImage(test::solid(250, 250, 0, 0, 0), dir / "black.png", "png");
    test::writeImage(test::solid(20, 20, 255, 0, 0), dir / "red.png", "png");

    const Picture photo = Picture::open(dir / "photo.jpg");
    const Picture copy = Picture::open(dir / "copy.jpg");
    EXPECT_EQ(_color::comparecolor(photo, photo), 100.0);
    EXPECT_EQ(_color::comparecolor(photo, copy), 100.0);
    const Picture red = Picture::open(dir / "red.png");
    const Picture black = Picture::open(dir / "black.png");
    EXPECT_EQ(_color::comparecolor(red, black), 42.264586682364666);
    EXPECT_EQ(_color::comparecolor(black, red), 42.264586682364666);

    const Picture almost = Picture::open(dir / "almost.png");
    // The near-grey solid keeps its exact colour as the dominant one, which is why it is not
    // black-and-white while the exact grey is.
    EXPECT_EQ(_color::get_dominant_color(almost, {100, 100}), (Rgb{120, 121, 119}));
    EXPECT_FALSE(_color::BWecolor(almost));
    EXPECT_TRUE(_color::BWecolor(Picture::open(dir / "grey.png")));

    // No colour counts: black, so black-and-white, and a match for a black picture.
    const Picture clear = Picture::open(dir / "clear.png");
    const Picture cream = Picture::open(dir / "cream.png");
    EXPECT_EQ(_color::get_dominant_color(clear, {200, 200}), (Rgb{0, 0, 0}));
    EXPECT_EQ(_color::get_dominant_color(cream, {200, 200}), (Rgb{0, 0, 0}));
    EXPECT_TRUE(_color::BWecolor(clear));
    EXPECT_TRUE(_color::BWecolor(cream));
    // Cream has no colour that counts, so its dominant colour is black and it scores 100 against
    // the black picture.
    EXPECT_EQ(_color::comparecolor(cream, black), 100.0);
}

TEST(ColourTest, SmallPicturesAreNotEnlarged) {
    TempDir dir;
    // Two pixels: one red, one grey. Enlarged, the blend between them would add colours.
    const RgbaImage two = test::makeImage(2, 1, [](int x, int) -> std::array<std::uint8_t, 4> {
        return x == 0 ? std::array<std::uint8_t, 4>{255, 0, 0, 255}
                      : std::array<std::uint8_t, 4>{90, 90, 90, 255};
    });
    test::writeImage(two, dir / "two.png", "png");
    // Fitting the 2x1 image into a 200x200 box keeps it at its size, so its list holds only the
    // two source colours.
    const RgbaImage fitted = fittedRgba(Picture::open(dir / "two.png"), 200, 200);
    EXPECT_EQ(colourList(fitted).size(), 2u);
    // Red beats the mid grey at an equal count because its saturation outweighs it.
    EXPECT_EQ(_color::get_dominant_color(Picture::open(dir / "two.png"), {200, 200}), (Rgb{255, 0, 0}));
}

TEST(ColourTest, UndecodablePixelsFail) {
    TempDir dir;
    test::writeImage(test::photoLike(400, 300, 5), dir / "whole.jpg", "jpg");
    const std::string bytes = test::readBytes(dir / "whole.jpg");
    // Keeping the first 60% of the bytes leaves a file that opens but whose pixels cannot be
    // decoded. Both BWecolor and comparecolor must then raise ImageError rather than return a
    // value.
    test::writeText(dir / "cut.jpg", bytes.substr(0, bytes.size() * 6 / 10));
    const Picture cut = Picture::open(dir / "cut.jpg");
    EXPECT_THROW(_color::BWecolor(cut), ImageError);
    EXPECT_THROW(_color::comparecolor(cut, Picture::open(dir / "whole.jpg")), ImageError);
}

} // namespace
} // namespace vantorix
