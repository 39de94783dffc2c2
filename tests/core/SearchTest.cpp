/*
 * Tests the image search: first the score formulas and their rounding, then the start command run
 * through FakeWindow against a small folder tree. SetUp writes the sought JPEG, an exact byte copy
 * of it, a half-size PNG made with the same third argument, a picture made with a different one, a
 * text file named .jpg and a .txt file. It then points var1 at the sought picture and var2 at the
 * tree. start clears the table, lists candidates that reach the threshold text in var3, and
 * gathers unreadable ones in ERRORlist. Hooks on processEvents let tests change inputs, close the
 * window or ask for a stop during a scan.
 */
#include "scans/Search.h"
#include "commands/Commands.h"
#include "common/AppState.h"
#include "common/Text.h"
#include "platform/Platform.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantorix;
namespace fs = std::filesystem;

TEST(SearchScores, BoundariesAgreeWithExactArithmetic) {
    // Threshold 85: 375 is listed as "85.0", 376 not; 6 is listed, 7 not.
    EXPECT_EQ(scoreFine(375), 85.0);
    // The integer checks below make scoreFine(d) equal (2500 - d) / 25, so 375 gives 2125 / 25 =
    // 85; scoreCoarse(d) is (10000 - 238 d) / 100, so 6 gives 85.72 and 7 gives 83.34.
    EXPECT_LT(scoreFine(376), 85.0);
    EXPECT_EQ(numberText(roundHalfEven(scoreFine(375), 2)), "85.0");
    EXPECT_GE(scoreCoarse(6), 85.0);
    EXPECT_LT(scoreCoarse(7), 85.0);
    EXPECT_EQ(numberText(roundHalfEven(scoreFine(1), 2)), "99.96");
    // Unrounded, 2499 / 25 shows binary error as 99.96000000000001, which is why the listed texts
    // go through roundHalfEven to two places first.
    EXPECT_EQ(numberText(scoreFine(1)), "99.96000000000001");
    const char* coarseTexts[] = {"100.0", "97.62", "95.24", "92.86", "90.48", "88.1"};
    for (int d = 0; d < 6; ++d)
        EXPECT_EQ(numberText(roundHalfEven(scoreCoarse(d), 2)), coarseTexts[d]);
    // d = 36 gives (10000 - 8568) / 100 = 14.32.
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
        // A byte-identical copy should score the full 100.0.
        fs::copy_file(dir / "sought.jpg", dir / "tree" / "same.jpg");
        test::writeImage(test::photoLike(320, 240, 11), dir / "tree" / "sub" / "copy.png", "png");
        test::writeImage(test::photoLike(640, 480, 99), dir / "tree" / "other.jpg", "jpg");
        // Text under a picture name is the unreadable candidate the tests expect in ERRORlist.
        test::writeText(dir / "tree" / "sub" / "fake.jpg", "this is text");
        // Not a picture extension, so it is neither scored nor reported.
        test::writeText(dir / "tree" / "notes.txt", "ignored");
        state.values.var1 = platform::toText(dir / "sought.jpg");
        state.values.var2 = platform::toText(dir / "tree");
    }

    // Collects one column from every row; column 2 holds the stem.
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
    // With an empty folder text, the box asks for both paths and tab 0 is selected.
    state.values.var2.clear();
    start(state);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].title, "啊欧");
    EXPECT_EQ(window.boxes[0].message, "用此功能，【图片】以及【文件夹】的路径请完整填写");
    EXPECT_EQ(window.tabs, std::vector<int>{0});

    state.values.var2 = " "; // blanks count as filled in
    // A text file as the sought picture fails at decoding: status shows only its prefix, with no
    // seconds, and no preview appears.
    state.values.var1 = platform::toText(dir / "tree" / "notes.txt");
    start(state);
    ASSERT_EQ(window.boxes.size(), 2u);
    EXPECT_EQ(window.boxes[1].message, "【所寻图片】格式不支持，可能是后缀名与实际格式不符导致的无法处理！");
    EXPECT_EQ(window.tabs.size(), 1u);
    EXPECT_EQ(window.status, "耗时");
    EXPECT_TRUE(window.previews.empty());
}

TEST_F(SearchCommand, AThresholdThatIsNotAWholeNumberIsRefusedUpFront) {
    // The threshold is parsed before anything else, so 8.5 is refused, the table stays empty and
    // progress keeps its idle text.
    state.values.var3 = "8.5";
    start(state);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].title, "啊欧");
    EXPECT_EQ(state.tree.size(), 0);
    EXPECT_EQ(window.progress, "无任务");
}

TEST_F(SearchCommand, WholeTreeSearchListsMatchesAndUnreadableFiles) {
    // This blank row shows that start clears earlier rows before listing.
    state.tree.append(ResultRow{}); // emptied by the search
    start(state);

    // Only the byte copy and the resized PNG pass; other.jpg scores too low and fake.jpg cannot be
    // read.
    EXPECT_EQ(column(2), (std::vector<QString>{"same", "copy"}));
    EXPECT_EQ(state.tree.cell(0, 0), "100.0");
    EXPECT_EQ(state.tree.cell(0, 1), state.values.var2);
    EXPECT_EQ(state.tree.cell(0, 3), ".jpg");
    EXPECT_EQ(state.tree.cell(0, 5), "640*480");
    // The folder cell is built as text, var2 plus separator plus sub, rather than as a normalised
    // path.
    EXPECT_EQ(state.tree.cell(1, 1), state.values.var2 + platform::pathSeparator() + "sub");
    EXPECT_EQ(state.tree.cell(1, 3), ".png");
    // The resized copy need not score exactly 100, only reach 85.
    EXPECT_GE(readDouble(state.tree.cell(1, 0)).value(), 85.0);

    const QString fake =
        state.values.var2 + platform::pathSeparator() + "sub" + platform::pathSeparator() + "fake.jpg";
    // Unreadable candidates are kept as full path texts and shown together in one box after the
    // scan, with a single diagnostic line.
    EXPECT_EQ(state.ERRORlist, QStringList{fake});
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].title, "有些后缀名与实际格式不符的无法处理的图片");
    EXPECT_EQ(window.boxes[0].message, fake);
    EXPECT_EQ(diagnostics.lines, QStringList{"有图片不支持"});

    // Progress counts only the three candidates that decoded; fake.jpg is not counted, and the
    // first update already appears after one.
    EXPECT_EQ(window.progress, "已处理3张");
    EXPECT_EQ(window.progressHistory.first(), "已处理1张");
    EXPECT_EQ(window.eventCalls >= 3, true);
    EXPECT_TRUE(window.status.startsWith("耗时") && window.status.endsWith("秒"))
        << window.status.toStdString();
    // Only the sought picture is previewed, in the upper slot: 640 x 480 at 165 / 480 = 0.34375
    // gives 220 x 165.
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
    state.values.var3 = "0";
    // A threshold that stops parsing partway does not end the scan or bring up the up-front box;
    // each scored candidate is filed as an error along with fake.jpg, making four.
    window.onProcessEvents = [&] { state.values.var3 = "x"; };
    start(state);
    EXPECT_EQ(state.tree.size(), 0);
    EXPECT_EQ(state.ERRORlist.size(), 4); // the three scored candidates failed too
}

TEST_F(SearchCommand, SingleFolderScanStaysInTheFolder) {
    // var5 keeps the scan in the top folder: sub is not entered, so copy.png and fake.jpg are
    // never seen.
    state.values.var5 = true;
    // A folder named like a picture is reported as unreadable, not skipped.
    fs::create_directories(dir / "tree" / "2019.jpg");
    start(state);
    EXPECT_EQ(column(2), (std::vector<QString>{"same"}));
    EXPECT_EQ(state.tree.cell(0, 0), "100.0");
    EXPECT_EQ(state.ERRORlist, QStringList{state.values.var2 + platform::pathSeparator() + "2019.jpg"});
    // The single-folder scan uses its own count message; here two, same.jpg and other.jpg.
    EXPECT_EQ(window.progress, "处理了2张");
}

TEST_F(SearchCommand, ClosingTheWindowStopsTheScan) {
    // Closing during the first processEvents ends the scan, so at most one progress update is
    // recorded, and status still carries the elapsed-time prefix.
    window.onProcessEvents = [&] { window.closed = true; };
    start(state);
    EXPECT_LE(window.progressHistory.size(), 1);
    EXPECT_TRUE(window.status.startsWith("耗时"));
}

TEST_F(SearchCommand, UnusableInputsAreNamedAndNothingChanges) {
    fs::create_directories(dir / "folder.jpg");
    // A header with no decodable pixels gets its own message, unlike the text file tried earlier.
    test::writePngHeader(dir / "header-only.png", 64, 48);
    const QString tree = state.values.var2;
    struct Case {
        const char* what;
        QString var1, var2, var3;
        QString message;
    };
    const QString sought = state.values.var1;
    const QString missing = platform::toText(dir / "missing.jpg");
    const QString folderPicture = platform::toText(dir / "folder.jpg");
    const QString headerOnly = platform::toText(dir / "header-only.png");
    const QString missingFolder = platform::toText(dir / "missing");
    const Case cases[] = {
        {"missing picture", missing, tree, "85", "【所寻图片】不存在：" + missing},
        {"folder as picture", folderPicture, tree, "85",
         "【所寻图片】是一个文件夹，不是图片：" + folderPicture},
        {"pixels that do not decode", headerOnly, tree, "85",
         "【所寻图片】无法解码，文件可能已损坏或不完整：" + headerOnly},
        {"missing folder", sought, missingFolder, "85", "【文件夹】不存在：" + missingFolder},
        {"file as folder", sought, sought, "85", "【文件夹】不是文件夹，而是一个文件：" + sought},
        {"threshold above 100", sought, tree, "150", "【相似程度】请填写整数（0到100）"},
        {"negative threshold", sought, tree, "-3", "【相似程度】请填写整数（0到100）"},
        {"threshold in letters", sought, tree, "abc", "【相似程度】请填写整数（0到100）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window and state for each case, so boxes and values from one case do not carry
        // into the next.
        test::FakeWindow w;
        AppState s{w};
        s.values.var1 = c.var1;
        s.values.var2 = c.var2;
        s.values.var3 = c.var3;
        s.tree.append(ResultRow{});
        s.ERRORlist = QStringList{"earlier"};
        start(s);
        ASSERT_EQ(w.boxes.size(), 1u);
        EXPECT_EQ(w.boxes[0].title, "啊欧");
        EXPECT_EQ(w.boxes[0].message, c.message);
        EXPECT_EQ(s.tree.size(), 1);
        EXPECT_EQ(s.ERRORlist, QStringList{"earlier"});
        EXPECT_EQ(w.status, "耗时");
        EXPECT_EQ(w.progress, "无任务");
        EXPECT_TRUE(w.previews.empty());
    }
}

TEST_F(SearchCommand, StoppedScanKeepsItsRowsAndSaysSo) {
    state.values.var3 = "0";
    int started = 0, ended = 0;
    // scanStarted and scanEnded must each be called once, even when the scan stops early;
    // stopRequested is asked between candidates.
    struct StoppingWindow : test::FakeWindow {
        int* started;
        int* ended;
        bool stop = false;
        void scanStarted() override { ++*started; }
        void scanEnded() override { ++*ended; }
        bool stopRequested() const override { return stop; }
    } w;
    w.started = &started;
    w.ended = &ended;
    AppState s{w};
    // The inputs are copied, including threshold 0, so every decoded candidate would be listed.
    s.values = state.values;
    // The user stops once the first candidate is listed.
    w.onProcessEvents = [&] {
        if (s.tree.size() == 1)
            w.stop = true;
    };
    start(s);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(ended, 1);
    // The candidate being handled when the stop came is finished; no later one is taken.
    EXPECT_GE(s.tree.size(), 1);
    EXPECT_LE(s.tree.size(), 2);
    EXPECT_LE(w.progressHistory.size(), 2);
    // A stopped scan's status uses its own prefix, followed by the elapsed seconds.
    EXPECT_TRUE(w.status.startsWith("已停止，耗时") && w.status.endsWith("秒")) << w.status.toStdString();
}
