// A JPEG and a lossless PNG of its decoded pixels are one picture: every measure must say so,
// whatever their size, in both directions.
#include "commands/Commands.h"
#include "common/AppState.h"
#include "image/Picture.h"
#include "image/Resample.h"
#include "measures/Colour.h"
#include "platform/Platform.h"
#include "scans/Search.h"
#include "scans/SpecialScans.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace vantorix {
namespace {

namespace fs = std::filesystem;

// One generated picture: its size and whether it is written grey.
struct TwinCase {
    int width, height;
    bool grey;
};

class Twins : public ::testing::TestWithParam<TwinCase> {
  protected:
    // Each case writes its own JPEG and PNG pair into a fresh folder. Tying the seed to width +
    // height makes each size a different picture.
    void SetUp() override {
        const TwinCase& c = GetParam();
        fs::create_directories(dir / "pair");
        jpeg = dir / "pair" / "photo.jpg";
        png = dir / "pair" / "photo-copy.png";
        test::writeJpegTwins(test::photoLike(c.width, c.height, c.width + c.height), c.grey, jpeg, png);
        // The search folder is the pair's folder, and a threshold of "0" lists every picture
        // whatever its score.
        state.values.var2 = platform::toText(dir / "pair");
        state.values.var3 = QStringLiteral("0");
    }

    // The score the search lists for `found` when `sought` is the sought picture.
    std::string scoreOf(const fs::path& sought, const fs::path& found, int choice, bool singleFolder) {
        // Setting the sought file, the measure and the single-folder flag here lets one fixture
        // run every measure in turn; the result rows are read as soon as start returns.
        state.values.var1 = platform::toText(sought);
        state.values.numberChosen = choice;
        state.values.var5 = singleFolder;
        start(state);
        for (int r = 0; r < state.tree.size(); ++r)
            if (state.tree.row(r).file == found)
                return state.tree.row(r).score().toStdString();
        // A missing row gives a readable mismatch instead of a failed lookup.
        return "not listed";
    }

    test::TempDir dir;
    fs::path jpeg, png;
    test::FakeWindow window;
    AppState state{window};
};

TEST_P(Twins, ScoreAHundredUnderEveryMeasureBothWays) {
    const struct {
        int choice;
        bool singleFolder;
        const char* measure;
    } measures[] = {
        {0, false, "code 51x50"}, {0, true, "code 7x6"}, {1, false, "histogram"}, {2, false, "colour"}};
    for (const auto& m : measures)
        for (const auto& [sought, found] : {std::pair{jpeg, png}, std::pair{png, jpeg}}) {
            SCOPED_TRACE(std::string(m.measure) + ", sought " + sought.filename().string());
            EXPECT_EQ(scoreOf(sought, found, m.choice, m.singleFolder), "100.0");
        }
    // No message box means no file was reported as unreadable during any of the searches.
    EXPECT_TRUE(window.boxes.empty());
}

TEST_P(Twins, GetOneBlackAndWhiteVerdictAndFormOneGroup) {
    EXPECT_EQ(Colour::BWecolor(Picture::open(jpeg), kBlackWhiteBox),
              Colour::BWecolor(Picture::open(png), kBlackWhiteBox));
    // The shared verdict matches whether the case was written grey.
    EXPECT_EQ(Colour::BWecolor(Picture::open(png), kBlackWhiteBox), GetParam().grey);

    SearchRepeat(state);
    // Keying by file makes the check independent of the order in which the rows are listed; column
    // 7 holds the remark.
    std::map<fs::path, std::pair<std::string, QString>> listed; // file -> (score, remark)
    for (int r = 0; r < state.tree.size(); ++r)
        listed[state.tree.row(r).file] = {state.tree.row(r).score().toStdString(), state.tree.cell(r, 7)};
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[jpeg].first, "100.0");
    EXPECT_EQ(listed[png].first, "100.0");
    // Equal remarks put the two files in one group.
    EXPECT_EQ(listed[jpeg].second, listed[png].second);
}

INSTANTIATE_TEST_SUITE_P(SmallToLarge, Twins,
                         ::testing::Values(TwinCase{60, 55, false}, TwinCase{57, 49, false},
                                           TwinCase{800, 600, true}, TwinCase{3200, 2000, false}),
                         [](const ::testing::TestParamInfo<TwinCase>& p) {
                             // The name is made from width, height and an optional "grey", for
                             // example "800x600grey".
                             return std::to_string(p.param.width) + "x" + std::to_string(p.param.height) +
                                    (p.param.grey ? "grey" : "");
                         });

// The box average takes exact means, rounding to nearest; the last block of a row or column
// averages only the pixels it holds.
TEST(BoxAverage, ExactMeansWithPartialEdgeBlocks) {
    // Red encodes position as 10x + y, so every mean can be checked by hand; green is 255 only in
    // the last column.
    const RgbaImage in = test::makeImage(5, 3, [](int x, int y) {
        return std::array<std::uint8_t, 4>{std::uint8_t(10 * x + y), std::uint8_t(x == 4 ? 255 : 0), 7, 255};
    });
    // A 5 x 3 image in 2 x 2 blocks gives ceil(5/2) = 3 by ceil(3/2) = 2.
    const RgbaImage out = boxAverage(in, 2, 2);
    ASSERT_EQ(out.width, 3);
    ASSERT_EQ(out.height, 2);
    const auto px = [&](int x, int y) {
        const auto* p = out.at(x, y);
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(px(0, 0), (std::array<int, 4>{6, 0, 7, 255}));    // (0+1+10+11)/4 = 5.5 -> 6
    EXPECT_EQ(px(2, 0), (std::array<int, 4>{41, 255, 7, 255})); // x = 4 alone: (40+41)/2
    EXPECT_EQ(px(1, 1), (std::array<int, 4>{27, 0, 7, 255}));   // y = 2 alone: (22+32)/2
    // The corner block holds only the pixel (4, 2), so its mean is 42.
    EXPECT_EQ(px(2, 1), (std::array<int, 4>{42, 255, 7, 255}));
}

TEST(BoxAverage, FactorsKeepAtLeastTheTarget) {
    // Factors are rounded down so the result is at least the target: 4000 / 51 = 78.4 gives 78 (51
    // columns remain), and 3000 / 50 gives 60.
    EXPECT_EQ(boxFactors(4000, 3000, 51, 50), std::make_pair(78, 60));
    // 101 / 51 is below 2, so no reduction is made.
    EXPECT_EQ(boxFactors(101, 99, 51, 50), std::make_pair(1, 1));
    // 1920 / 256 = 7.5 gives 7, and 1080 / 256 = 4.2 gives 4.
    EXPECT_EQ(boxFactors(1920, 1080, 256, 256), std::make_pair(7, 4));
    // Tall blocks sum more rows than a 16-bit count holds.
    const RgbaImage tall = test::solid(3, 2000, 255, 128, 1);
    // Blocks of 3 x 1000 give a 1 x 2 result; each block sums 3000 samples, and 255 * 3000 is far
    // beyond 65535.
    const RgbaImage out = boxAverage(tall, 3, 1000);
    ASSERT_EQ(out.pixels.size(), 8u);
    // The second pixel keeps the exact solid colour, so the wide sums did not wrap.
    EXPECT_EQ((std::array<int, 4>{out.pixels[4], out.pixels[5], out.pixels[6], out.pixels[7]}),
              (std::array<int, 4>{255, 128, 1, 255}));
}

} // namespace
} // namespace vantorix
