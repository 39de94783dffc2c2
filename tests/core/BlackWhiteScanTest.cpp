/*
 * Checks SearchBW, the scan that lists the grey pictures under a folder tree. Before each test,
 * the fixture puts one placeholder row in the result tree and one earlier entry in the error list,
 * so each case can show what a search does to them. One case scans a tree of grey, coloured,
 * transparent and undecodable files. The other two check the dialog and the untouched state when
 * no folder or a missing folder is given.
 */
#include "commands/Commands.h"
#include "common/AppState.h"
#include "platform/Platform.h"
#include "scans/SpecialScans.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using test::DiagnosticCapture;
using test::FakeWindow;
using test::TempDir;

// A row left from an earlier search. Any row outside the scanned root lands in subStems, so a
// placeholder the scan kept would break the subfolder check.
ResultRow placeholderRow() {
    ResultRow row;
    row.texts[0] = QStringLiteral("1.0");
    row.texts[2] = QStringLiteral("earlier");
    return row;
}

class BlackWhiteScanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state.tree.append(placeholderRow());
        state.ERRORlist = QStringList{QStringLiteral("from an earlier search")};
    }
    TempDir dir;
    FakeWindow window;
    // The state takes the fake window, so the scan's boxes, tabs, previews, progress and status
    // are recorded there for the assertions.
    AppState state{window};
};

TEST_F(BlackWhiteScanTest, ListsGreyPicturesUnderTheWholeTree) {
    const fs::path root = dir / "tree";
    fs::create_directories(root / "sub");
    // All pictures fit the 100 x 100 box, so the pixels below are exactly what is tested.
    test::writeImage(test::makeImage(90, 60,
                                     [](int x, int y) {
                                         // x + y peaks at 89 + 59 = 148, so the value never wraps
                                         // and every pixel is an opaque grey with equal channels.
                                         const auto v = std::uint8_t(x + y);
                                         return std::array<std::uint8_t, 4>{v, v, v, 255};
                                     }),
                     root / "grey.png", "png");
    // 5 % strong red against 95 % grey: 0.055 against 0.095 per pixel, the grey wins.
    test::writeImage(test::makeImage(100, 40,
                                     [](int x, int) {
                                         return x < 5 ? std::array<std::uint8_t, 4>{255, 0, 0, 255}
                                                      : std::array<std::uint8_t, 4>{100, 100, 100, 255};
                                     }),
                     root / "mostly_grey.PNG", "png");
    // Half red, half grey: the red wins.
    test::writeImage(test::makeImage(80, 80,
                                     [](int x, int) {
                                         return x < 40 ? std::array<std::uint8_t, 4>{200, 40, 40, 255}
                                                       : std::array<std::uint8_t, 4>{128, 128, 128, 255};
                                     }),
                     root / "colour.png", "png");
    // The channels 120, 121 and 119 differ by at most 2, yet this picture must stay off the list.
    test::writeImage(test::solid(64, 64, 120, 121, 119), root / "almost.png", "png");
    // A fully transparent red picture is expected to be listed as grey.
    test::writeImage(test::solid(50, 50, 255, 0, 0, 0), root / "clear.png", "png", 90, true);
    test::writeText(root / "broken.jpg", "no picture");
    test::writeImage(test::solid(640, 480, 255, 255, 255), root / "sub" / "white.jpg", "jpg");
    test::writeImage(test::photoLike(400, 300, 3), root / "sub" / "colourful.jpg", "jpg");
    const std::string bytes = test::readBytes(root / "sub" / "colourful.jpg");
    // Keeps the first 60 % of a valid JPEG, giving a truncated file that fails to decode and adds
    // the second diagnostic.
    test::writeText(root / "sub" / "cut.jpg", bytes.substr(0, bytes.size() * 6 / 10));

    BoundValues& v = state.values;
    // The scanned folder: rows whose folder equals this text belong to the root, and all others to
    // subfolders.
    v.var2 = platform::toText(root);
    // None of these play a part: no threshold, no choice, always the whole tree, no filter.
    v.var3 = QStringLiteral("not a number");
    v.numberChosen = 3;
    v.var5 = true;
    v.var4_1 = true;

    DiagnosticCapture diagnostics;
    SearchBW(state);

    std::vector<QString> rootStems, subStems;
    for (int i = 0; i < state.tree.size(); ++i) {
        const ResultRow& row = state.tree.row(i);
        EXPECT_EQ(row.score(), QStringLiteral("--"));
        EXPECT_EQ(row.remark(), QStringLiteral("黑白"));
        (row.folder() == v.var2 ? rootStems : subStems).push_back(row.stem());
        // Rows of the folder come before those of its subfolder.
        if (row.folder() == v.var2) {
            EXPECT_TRUE(subStems.empty());
        }
    }
    // The order within the root folder is not fixed, so the stems are sorted before comparing.
    std::sort(rootStems.begin(), rootStems.end());
    EXPECT_EQ(rootStems, (std::vector<QString>{"clear", "grey", "mostly_grey"}));
    EXPECT_EQ(subStems, (std::vector<QString>{"white"}));
    for (int i = 0; i < state.tree.size(); ++i)
        if (state.tree.row(i).stem() == QStringLiteral("mostly_grey")) {
            // The extension keeps the upper case it has on disk.
            EXPECT_EQ(state.tree.row(i).extension(), QStringLiteral(".PNG"));
            EXPECT_EQ(state.tree.row(i).dimensions(), QStringLiteral("100*40"));
        }

    // Two failures (broken.jpg, cut.jpg): a diagnostic line each, nothing shown to the user.
    EXPECT_EQ(diagnostics.lines, (QStringList{"有图片不支持", "有图片不支持"}));
    EXPECT_TRUE(window.boxes.empty());
    EXPECT_TRUE(window.tabs.empty());
    EXPECT_TRUE(window.previews.empty());
    EXPECT_EQ(state.ERRORlist, QStringList{QStringLiteral("from an earlier search")});
    // Nine files were written, and leaving out broken.jpg and cut.jpg gives the 7 in the progress
    // text.
    EXPECT_EQ(window.progress, QStringLiteral("已处理7张"));
    EXPECT_TRUE(window.status.startsWith(QStringLiteral("耗时")));
    EXPECT_TRUE(window.status.endsWith(QStringLiteral("秒")));
}

TEST_F(BlackWhiteScanTest, MissingFolderTextOnlyAsks) {
    // No folder is set, so the scan asks for one, switches to tab 0 and leaves the placeholder row
    // in place.
    SearchBW(state);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].title, QStringLiteral("啊欧"));
    EXPECT_EQ(window.boxes[0].message, QStringLiteral("用此功能，【文件夹】的路径请完整填写"));
    EXPECT_EQ(window.tabs, std::vector<int>{0});
    EXPECT_EQ(window.status, QStringLiteral("耗时"));
    EXPECT_EQ(state.tree.size(), 1);
}

TEST_F(BlackWhiteScanTest, FolderThatCannotBeListedIsNamedAndNothingChanges) {
    state.values.var2 = platform::toText(dir / "missing");
    SearchBW(state);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].title, QStringLiteral("啊欧"));
    EXPECT_EQ(window.boxes[0].message, QStringLiteral("【文件夹】不存在：") + state.values.var2);
    EXPECT_EQ(state.tree.size(), 1);
    // Progress keeps its no-task text and the tree holds only the placeholder, so nothing was
    // scanned.
    EXPECT_EQ(window.progress, QStringLiteral("无任务"));
    EXPECT_EQ(window.status, QStringLiteral("耗时"));
}

} // namespace
} // namespace vantorix
