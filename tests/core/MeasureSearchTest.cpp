/*
 * Runs whole searches through start(state) on one fixed tree and checks what the user would see
 * afterwards: the (score, stem) rows, the error box, the error list, the progress text and the
 * status text. Going by the test names, numberChosen picks the measure: 0 the feature code, 1 the
 * histogram, 2 the dominant colour and 3 the file name. The fixture holds the sought red picture
 * outside the searched tree, with threshold var3 at 40. The tree holds an identical copy, a black
 * picture one folder down, a text file named as a JPEG and a truncated JPEG. Tests that need other
 * settings change the bound values and call start again on the same state.
 */
#include "commands/Commands.h"
#include "common/AppState.h"
#include "platform/Platform.h"
#include "scans/Search.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using test::FakeWindow;
using test::TempDir;

// A JPEG whose header reads but whose pixels stop at 60 %.
void writeCutJpeg(const fs::path& file) {
    // The whole JPEG is written beside the target and removed before the cut copy is written, so
    // no extra picture stays in the searched tree.
    const fs::path whole = file.parent_path() / "whole.tmp";
    test::writeImage(test::photoLike(400, 300, 9), whole, "jpg");
    const std::string bytes = test::readBytes(whole);
    fs::remove(whole);
    // The integer cut keeps the first 60 % of the bytes, so 10000 bytes become 6000. The header
    // survives and the pixel data ends early.
    test::writeText(file, bytes.substr(0, bytes.size() * 6 / 10));
}

// The sought picture outside the searched tree; inside it an identical copy under the same
// name, a black picture in a subfolder, a text file and a damaged JPEG.
class MeasureSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // This is the sought picture. It sits in the root of dir, outside tree, so only its copy
        // can match it.
        test::writeImage(test::solid(64, 48, 255, 0, 0), dir / "cat01.png", "png");
        fs::create_directories(dir / "tree" / "sub");
        // The copy has the same bytes and the same name, so every measure should give it 100.
        fs::copy_file(dir / "cat01.png", dir / "tree" / "cat01.png");
        test::writeImage(test::solid(30, 20, 0, 0, 0), dir / "tree" / "sub" / "cat02.png", "png");
        // The name says JPEG but the content is text, so no scan can open it.
        test::writeText(dir / "tree" / "bad.jpg", "no picture");
        writeCutJpeg(dir / "tree" / "cut.jpg");

        // var1 is the sought picture, var2 the folder to search and var3 the threshold as text.
        tree = platform::toText(dir / "tree");
        state.values.var1 = platform::toText(dir / "cat01.png");
        state.values.var2 = tree;
        state.values.var3 = QStringLiteral("40");
    }

    // Builds a path the same way the scan reports failed files, so these paths can be compared
    // with the error box lines.
    QString pathText(const QString& name) const { return platform::joinText(tree, name); }

    // (score, stem) of every row, in table order.
    std::vector<std::pair<QString, QString>> rows() const {
        std::vector<std::pair<QString, QString>> out;
        for (int i = 0; i < state.tree.size(); ++i)
            out.emplace_back(state.tree.row(i).score(), state.tree.row(i).stem());
        return out;
    }

    // The lines of the closing error box, sorted: files of one folder come in listing order.
    QStringList errorLines() const {
        // Only the first box with this title counts. With no such box the result is an empty list.
        for (const auto& box : window.boxes)
            if (box.title == QStringLiteral("有些后缀名与实际格式不符的无法处理的图片")) {
                QStringList lines = box.message.split(QLatin1Char('\n'));
                lines.sort();
                return lines;
            }
        return {};
    }

    TempDir dir;
    QString tree;
    FakeWindow window;
    // state holds a reference to window. Members are built in declaration order, so window exists
    // before state is built.
    AppState state{window};
};

TEST_F(MeasureSearchTest, HistogramSearch) {
    // Only the two decodable pictures are scored and counted by the progress text. Both broken
    // files go to the error box and to ERRORlist.
    state.values.numberChosen = 1;
    start(state);
    // Red against black differs in the red channel only: 766 / 768.
    const std::vector<std::pair<QString, QString>> expected = {{"100.0", "cat01"}, {"99.74", "cat02"}};
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(errorLines(), (QStringList{pathText("bad.jpg"), pathText("cut.jpg")}));
    EXPECT_EQ(state.ERRORlist.size(), 2);
    EXPECT_EQ(window.progress, QStringLiteral("已处理2张"));
    EXPECT_TRUE(window.status.startsWith(QStringLiteral("耗时")));
    ASSERT_EQ(state.tree.size(), 2);
    // Row 0 is the copy, which sits directly in the tree. The black picture, listed from "sub",
    // comes after it.
    const ResultRow& copy = state.tree.row(0);
    EXPECT_EQ(copy.folder(), tree);
    EXPECT_EQ(copy.extension(), QStringLiteral(".png"));
    EXPECT_EQ(copy.dimensions(), QStringLiteral("64*48"));
    EXPECT_EQ(copy.remark(), QString());
    EXPECT_EQ(state.tree.row(1).folder(), platform::joinText(tree, QStringLiteral("sub")));
}

TEST_F(MeasureSearchTest, DominantColourSearchUsesTheSimilarityUnscaled) {
    // The black picture scores 42.26 here against 99.74 under the histogram, so the same pair
    // gives different numbers per measure.
    state.values.numberChosen = 2;
    start(state);
    const std::vector<std::pair<QString, QString>> expected = {{"100.0", "cat01"}, {"42.26", "cat02"}};
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(errorLines(), (QStringList{pathText("bad.jpg"), pathText("cut.jpg")}));
    EXPECT_EQ(window.progress, QStringLiteral("已处理2张"));
}

TEST_F(MeasureSearchTest, FileNameSearchReadsOnlyHeaders) {
    state.values.numberChosen = 3;
    start(state);
    // The damaged JPEG opens for its size and is scored by its name: cat01 / cut share c and t.
    std::vector<std::pair<QString, QString>> got = rows();
    // The scores fit 100 × 2·M / (sum of both stem lengths). "cat01" against "cat02" gives 2·4/10
    // = 80, and "cut" gives 2·2/8 = 50.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2], (std::pair<QString, QString>{"80.0", "cat02"}));
    got.pop_back();
    // The two rows from the tree folder itself come in listing order, so they are sorted first. As
    // text "100.0" sorts before "50.0".
    std::sort(got.begin(), got.end());
    const std::vector<std::pair<QString, QString>> expected = {{"100.0", "cat01"}, {"50.0", "cut"}};
    EXPECT_EQ(got, expected);
    for (int i = 0; i < state.tree.size(); ++i)
        if (state.tree.row(i).stem() == QStringLiteral("cut")) {
            // The size comes from the truncated file's header, 400 by 300, because pixels are
            // never decoded here.
            EXPECT_EQ(state.tree.row(i).dimensions(), QStringLiteral("400*300"));
        }
    EXPECT_EQ(errorLines(), QStringList{pathText("bad.jpg")});
    EXPECT_EQ(window.progress, QStringLiteral("已处理3张"));
}

TEST_F(MeasureSearchTest, ThresholdHundredListsOnlyTheCopy) {
    // At 100 only a perfect match passes. Each start must also leave no rows from the run before,
    // or the list would grow.
    state.values.var3 = QStringLiteral("100");
    for (int choice : {1, 2, 3}) {
        state.values.numberChosen = choice;
        start(state);
        const std::vector<std::pair<QString, QString>> expected = {{"100.0", "cat01"}};
        EXPECT_EQ(rows(), expected) << "choice " << choice;
    }
}

TEST_F(MeasureSearchTest, DamagedPixelsFailTheFeatureCodeSearchesToo) {
    // Threshold 0 would list any picture that gets a score. If "cut" is missing from the rows, its
    // measuring failed; it was not filtered out.
    state.values.var3 = QStringLiteral("0");
    for (bool singleFolder : {false, true}) {
        state.values.numberChosen = 0;
        // cut.jpg lies directly in the tree, so the single-folder scan reaches it too.
        state.values.var5 = singleFolder;
        start(state);
        EXPECT_TRUE(state.ERRORlist.contains(pathText("cut.jpg"))) << "single folder " << singleFolder;
        for (const auto& [score, stem] : rows())
            EXPECT_NE(stem, QStringLiteral("cut")) << "single folder " << singleFolder;
    }
}

// A photograph big enough to be decoded at a reduced scale, and a PNG with graded alpha,
// each found again as an identical copy: exactly 100 under every scan, at threshold 100.
TEST(MeasureSearchSelf, AnIdenticalCopyScoresExactlyHundredUnderEveryScan) {
    TempDir dir;
    fs::create_directories(dir / "jpg");
    fs::create_directories(dir / "png");
    test::writeImage(test::photoLike(1600, 1200, 21), dir / "sought.jpg", "jpg");
    const RgbaImage photo = test::photoLike(300, 200, 22);
    // Alpha rises across the width, from 0 at x = 0 to 255 at x = 299 (x·255/299).
    const RgbaImage faded = test::makeImage(300, 200, [&photo](int x, int y) {
        const std::uint8_t* p = photo.at(x, y);
        return std::array<std::uint8_t, 4>{p[0], p[1], p[2], std::uint8_t(x * 255 / 299)};
    });
    test::writeImage(faded, dir / "sought.png", "png", 90, true);
    fs::copy_file(dir / "sought.jpg", dir / "jpg" / "sought.jpg");
    fs::copy_file(dir / "sought.png", dir / "png" / "sought.png");

    // The feature-code scan runs in both folder modes. Each other measure runs once.
    const struct {
        int choice;
        bool singleFolder;
    } scans[] = {{0, false}, {0, true}, {1, false}, {2, false}, {3, false}};
    for (const char* kind : {"jpg", "png"}) {
        for (const auto& scan : scans) {
            FakeWindow window;
            // Each run gets a fresh window and state, so no rows or errors carry over between
            // runs.
            AppState state{window};
            state.values.var1 = platform::toText(dir / (std::string("sought.") + kind));
            state.values.var2 = platform::toText(dir / kind);
            state.values.var3 = QStringLiteral("100");
            state.values.numberChosen = scan.choice;
            state.values.var5 = scan.singleFolder;
            start(state);
            // Each kind's folder holds only the copy, so exactly one row must be listed.
            ASSERT_EQ(state.tree.size(), 1)
                << kind << " choice " << scan.choice << " single " << scan.singleFolder;
            EXPECT_EQ(state.tree.row(0).score(), QStringLiteral("100.0"));
            EXPECT_TRUE(state.ERRORlist.isEmpty());
        }
    }
}

TEST_F(MeasureSearchTest, FileNameSearchComparesStems) {
    fs::create_directories(dir / "a");
    // The copy's stem "cat02.x" keeps its inner dot. Only the last extension is dropped before the
    // names are compared.
    fs::copy_file(dir / "cat01.png", dir / "a" / "cat02.x.png");
    state.values.var1 = dir.text() + QStringLiteral("/a/cat02.x.png");
    state.values.var3 = QStringLiteral("90");
    state.values.numberChosen = 3;
    start(state);
    // "cat02.x" against "cat02": M = 5, L = 12; against "cat01" 66.67, against "cut" 40.
    EXPECT_TRUE(rows().empty());
    // At 83 the score 83.33 passes, while 66.67 and 40 stay out.
    state.values.var3 = QStringLiteral("83");
    start(state);
    const std::vector<std::pair<QString, QString>> expected = {{"83.33", "cat02"}};
    EXPECT_EQ(rows(), expected);
}

} // namespace
} // namespace vantorix
