#include "common/AppState.h"
#include "common/Text.h"
#include "platform/Platform.h"
#include "scans/Search.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantorix;
namespace fs = std::filesystem;

TEST(SearchScores, BoundariesAgreeWithExactArithmetic) {
    // Threshold 85: 375 is listed as "85.0", 376 not; 6 is listed, 7 not.
    EXPECT_EQ(scoreFine(375), 85.0);
    EXPECT_LT(scoreFine(376), 85.0);
    EXPECT_EQ(numberText(roundHalfEven(scoreFine(375), 2)), "85.0");
    EXPECT_GE(scoreCoarse(6), 85.0);
    EXPECT_LT(scoreCoarse(7), 85.0);
    EXPECT_EQ(numberText(roundHalfEven(scoreFine(1), 2)), "99.96");
    EXPECT_EQ(numberText(scoreFine(1)), "99.96000000000001");
    const char* coarseTexts[] = {"100.0", "97.62", "95.24", "92.86", "90.48", "88.1"};
    for (int d = 0; d < 6; ++d)
        EXPECT_EQ(numberText(roundHalfEven(scoreCoarse(d), 2)), coarseTexts[d]);
    EXPECT_EQ(numberText(roundHalfEven(scoreCoarse(36), 2)), "14.32");
    // For every whole threshold the double formulas list exactly the distances exact arithmetic lists.
    for (int t = 0; t <= 100; ++t) {
        for (int d = 0; d <= 2500; ++d)
            ASSERT_EQ(scoreFine(d) >= t, 4 * (2500 - d) >= 100 * t) << t << " " << d;
        for (int d = 0; d <= 36; ++d)
            ASSERT_EQ(scoreCoarse(d) >= t, 10000 - 238 * d >= 100 * t) << t << " " << d;
    }
}

class SearchCommand : public ::testing::Test {
protected:
    void SetUp() override {
        photo = test::photoLike(640, 480, 11);
        test::writeImage(photo, dir / "sought.jpg", "jpg");
        fs::create_directories(dir / "tree" / "sub");
        fs::copy_file(dir / "sought.jpg", dir / "tree" / "same.jpg");
        test::writeImage(test::photoLike(320, 240, 11), dir / "tree" / "sub" / "copy.png", "png");
        test::writeImage(test::photoLike(640, 480, 99), dir / "tree" / "other.jpg", "jpg");
        test::writeText(dir / "tree" / "sub" / "fake.jpg", "this is text");
        test::writeText(dir / "tree" / "notes.txt", "ignored");
        state.values.var1 = platform::toText(dir / "sought.jpg");
        state.values.var2 = platform::toText(dir / "tree");
    }

    std::vector<QString> column(int c) const {
        std::vector<QString> out;
        for (int i = 0; i < state.tree.size(); ++i)
            out.push_back(state.tree.cell(i, c));
        return out;
    }

    test::TempDir dir;
    RgbaImage photo;
    test::FakeWindow window;
    AppState state{window};
    test::DiagnosticCapture diagnostics;
};

TEST_F(SearchCommand, MissingInputsShowTheirMessages) {
    state.values.var2.clear();
    start(state);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].title, "啊欧");
    EXPECT_EQ(window.boxes[0].message, "用此功能，【图片】以及【文件夹】的路径请完整填写");
    EXPECT_EQ(window.tabs, std::vector<int>{0});

    state.values.var2 = " "; // blanks count as filled in
    state.values.var1 = platform::toText(dir / "tree" / "notes.txt");
    start(state);
    ASSERT_EQ(window.boxes.size(), 2u);
    EXPECT_EQ(window.boxes[1].message, "【所寻图片】格式不支持，可能是后缀名与实际格式不符导致的无法处理！");
    EXPECT_EQ(window.tabs.size(), 1u);
    EXPECT_EQ(window.status, "耗时");
    EXPECT_TRUE(window.previews.empty());
}

TEST_F(SearchCommand, AThresholdThatIsNotAWholeNumberIsRefusedUpFront) {
    state.values.var3 = "8.5";
    start(state);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].title, "啊欧");
    EXPECT_EQ(state.tree.size(), 0);
    EXPECT_EQ(window.progress, "无任务");
}

TEST_F(SearchCommand, WholeTreeSearchListsMatchesAndUnreadableFiles) {
    state.tree.append(ResultRow{}); // emptied by the search
    start(state);

    EXPECT_EQ(column(2), (std::vector<QString>{"same", "copy"}));
    EXPECT_EQ(state.tree.cell(0, 0), "100.0");
    EXPECT_EQ(state.tree.cell(0, 1), state.values.var2);
    EXPECT_EQ(state.tree.cell(0, 3), ".jpg");
    EXPECT_EQ(state.tree.cell(0, 5), "640*480");
    EXPECT_EQ(state.tree.cell(1, 1), state.values.var2 + platform::pathSeparator() + "sub");
    EXPECT_EQ(state.tree.cell(1, 3), ".png");
    EXPECT_GE(readDouble(state.tree.cell(1, 0)).value(), 85.0);

    const QString fake = state.values.var2 + platform::pathSeparator() + "sub" + platform::pathSeparator() + "fake.jpg";
    EXPECT_EQ(state.ERRORlist, QStringList{fake});
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].title, "有些后缀名与实际格式不符的无法处理的图片");
    EXPECT_EQ(window.boxes[0].message, fake);
    EXPECT_EQ(diagnostics.lines, QStringList{"有图片不支持"});

    EXPECT_EQ(window.progress, "已处理3张");
    EXPECT_EQ(window.progressHistory.first(), "已处理1张");
    EXPECT_EQ(window.eventCalls >= 3, true);
    EXPECT_TRUE(window.status.startsWith("耗时") && window.status.endsWith("秒")) << window.status.toStdString();
    ASSERT_EQ(window.previews.size(), 1u);
    EXPECT_EQ(window.previews[0].which, Preview::Upper);
    EXPECT_EQ(window.previews[0].width, 220);
    EXPECT_EQ(window.previews[0].height, 165);
}

TEST_F(SearchCommand, ThresholdIsReadAtEveryComparison) {
    state.values.var3 = "0";
    // Raising the threshold to 101 once the second candidate is counted lists only the first.
    window.onProcessEvents = [&] {
        if (window.progress == "已处理2张")
            state.values.var3 = "101";
    };
    start(state);
    EXPECT_EQ(state.tree.size(), 1);
    window.onProcessEvents = [&] { state.values.var3 = "x"; };
    start(state);
    EXPECT_EQ(state.tree.size(), 0);
    EXPECT_EQ(state.ERRORlist.size(), 4); // the three scored candidates failed too
}

TEST_F(SearchCommand, SingleFolderScanStaysInTheFolder) {
    state.values.var5 = true;
    fs::create_directories(dir / "tree" / "2019.jpg");
    start(state);
    EXPECT_EQ(column(2), (std::vector<QString>{"same"}));
    EXPECT_EQ(state.tree.cell(0, 0), "100.0");
    EXPECT_EQ(state.ERRORlist, QStringList{state.values.var2 + platform::pathSeparator() + "2019.jpg"});
    EXPECT_EQ(window.progress, "处理了2张");
}

TEST_F(SearchCommand, ClosingTheWindowStopsTheScan) {
    window.onProcessEvents = [&] { window.closed = true; };
    start(state);
    EXPECT_LE(window.progressHistory.size(), 1);
    EXPECT_TRUE(window.status.startsWith("耗时"));
}

TEST_F(SearchCommand, AMissingFolderListsNothing) {
    state.values.var2 = platform::toText(dir / "missing");
    start(state);
    EXPECT_EQ(state.tree.size(), 0);
    EXPECT_TRUE(window.boxes.empty());
    EXPECT_EQ(window.progress, "无任务");
    EXPECT_TRUE(window.status.startsWith("耗时"));
}
