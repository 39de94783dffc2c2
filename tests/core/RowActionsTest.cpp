/*
 * Tests the three row handlers treeviewClick, treeviewClick1 and treeviewClick2, and the helpers
 * rowFile and rowFolder. The handlers run against a FakeWindow, which records previews, opened
 * files, handed-over folders and message boxes. The fixture writes a real PNG into a folder of its
 * own for each row and lists it with treePrint, so each row points at a file that exists until a
 * test removes it. Tests select rows through state.selection before calling a handler, and then
 * check what reached the window.
 */
#include "results/RowActions.h"
#include "common/AppState.h"
#include "platform/Platform.h"
#include "scans/ResultRows.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using test::DiagnosticCapture;
using test::FakeWindow;

class RowActionsTest : public ::testing::Test {
  protected:
    // A picture of the given size in its own folder, listed as a scan would.
    fs::path list(const std::string& folder, int width, int height) {
        // Each picture gets its own folder, so window.folders can show which rows were handed over
        // and in what order.
        const fs::path dirPath = dir / folder;
        fs::create_directories(dirPath);
        const fs::path file = dirPath / "pic.png";
        // Real PNG data lets the preview handler decode the file; the failing-row test removes one
        // file to make decoding fail.
        test::writeImage(test::photoLike(width, height, width), file, "png");
        // treePrint appends one row scored 100.0, holding both the display texts built from the
        // folder and name and the real path in file.
        treePrint(state.tree, 100.0, RowSource{platform::toText(dirPath), "pic.png", file, width, height},
                  {});
        return file;
    }
    // Select adds to the existing selection, so repeated calls build a selection of several rows.
    void select(int row) {
        state.selection.select(state.tree.index(row, 0),
                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Runs the handlers in the same order as the three diagnostic lines the tests expect.
    void runAll() {
        treeviewClick(state);
        treeviewClick1(state);
        treeviewClick2(state);
    }

    test::TempDir dir;
    FakeWindow window;
    // state is built from window, so window is declared before it; members are constructed in
    // declaration order.
    AppState state{window};
};

TEST_F(RowActionsTest, NothingSelectedWritesOnlyTheLines) {
    list("one", 100, 50);
    DiagnosticCapture diag;
    runAll();
    // Each handler writes its line even with nothing selected, and then leaves the window
    // untouched.
    EXPECT_EQ(diag.lines, QStringList({"单击", "双击", "右击"}));
    EXPECT_TRUE(window.previews.empty());
    EXPECT_TRUE(window.opened.empty());
    EXPECT_TRUE(window.folders.empty());
}

TEST_F(RowActionsTest, SelectedRowsInTableOrder) {
    const fs::path first = list("one", 100, 50);
    const fs::path second = list("two", 50, 100);
    select(1); // the order of selecting plays no part
    select(0);
    DiagnosticCapture diag;
    runAll();
    EXPECT_EQ(diag.lines, QStringList({"单击", "双击", "右击"}));
    ASSERT_EQ(window.previews.size(), 2u);
    // 100 x 50 scales by min(250 / 100, 165 / 50) = 2.5 to 250 x 125; the later 50 x 100 row
    // scales by 1.65 to about 82 x 165 and replaces it.
    EXPECT_EQ(window.previews[0].which, Preview::Lower);
    EXPECT_EQ(window.previews[0].width, 250); // 100 x 50 fitted into 250 x 165
    EXPECT_EQ(window.lower.height, 165);      // the second row's 50 x 100 stays shown
    // Files and folders come back in table order, although row 1 was selected before row 0.
    EXPECT_EQ(window.opened, (std::vector<fs::path>{first, second}));
    EXPECT_EQ(window.folders, (std::vector<fs::path>{dir / "one", dir / "two"}));
}

TEST_F(RowActionsTest, FailingRowEndsTheHandlerThere) {
    list("one", 100, 50);
    const fs::path gone = list("two", 60, 60);
    list("three", 70, 70);
    fs::remove(gone);
    for (int i = 0; i < 3; ++i)
        select(i);
    // Row 0 is previewed, row 1 fails to decode and gets the box, and row 2 is never previewed, so
    // the lower preview still holds row 0's 250-wide picture.
    treeviewClick(state);
    ASSERT_EQ(window.previews.size(), 1u);
    EXPECT_EQ(window.lower.width, 250);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].title, "啊欧");
    EXPECT_EQ(window.boxes[0].message,
              QStringLiteral("无法预览图片“%1”：文件不存在、不是图片或已损坏。").arg(platform::toText(gone)));

    // FakeWindow opens any path without checking it, so the refusal for the removed file is staged
    // by throwing a DesktopError with Missing, which the handler turns into the box below.
    window.onOpenDocument = [&](const fs::path& file) {
        if (file == gone)
            throw platform::DesktopError(platform::DesktopRefusal::Missing);
    };
    treeviewClick1(state);
    // Only row 0 was opened: the throw on row 1 ended the handler before row 2.
    EXPECT_EQ(window.opened.size(), 1u);
    ASSERT_EQ(window.boxes.size(), 2u);
    EXPECT_EQ(window.boxes[1].message,
              QStringLiteral("无法打开文件“%1”：文件已不存在。").arg(platform::toText(gone)));

    treeviewClick2(state); // folders are handed over whether or not they still hold the file
    EXPECT_EQ(window.folders.size(), 3u);
}

TEST_F(RowActionsTest, RelativePathsReachTheDesktopAbsolute) {
    // A search folder typed as "-x" must not reach the opener as an option.
    state.tree.append(ResultRow{{"100.0", "-x", "pic", ".png", "", "", "", ""}, fs::path("-x") / "pic.png"});
    select(0);
    treeviewClick1(state);
    treeviewClick2(state);
    // The working folder is put in front of a relative path, so what reaches the desktop starts
    // with a separator, not with "-x".
    EXPECT_EQ(window.opened, std::vector<fs::path>{fs::current_path() / "-x" / "pic.png"});
    EXPECT_EQ(window.folders, std::vector<fs::path>{fs::current_path() / "-x"});
}

TEST(RowPaths, FromTheFoundFileOrFromTheTexts) {
    // The found file is used byte for byte, including the 0xFF byte, and its parent serves as the
    // folder.
    ResultRow found{{"100.0", "shown", "x", ".jpg", "", "", "", ""}, fs::path("/real/na\xffme.jpg")};
    EXPECT_EQ(rowFile(found), fs::path("/real/na\xffme.jpg"));
    EXPECT_EQ(rowFolder(found), fs::path("/real"));

    // Without a found file, the path is the folder text, a separator, then stem plus extension.
    const QChar sep = platform::pathSeparator();
    const QString folder = QStringLiteral("/pics dir") + sep;
    const ResultRow typed{{"100.0", folder, "cat", ".JPG", "", "", "", ""}, {}};
    // The texts are joined as they are: a folder ending in a separator gives two.
    EXPECT_EQ(rowFile(typed), platform::toPath(folder + sep + "cat.JPG"));
    EXPECT_EQ(rowFolder(typed), platform::toPath(folder));
}

} // namespace
} // namespace vantorix
