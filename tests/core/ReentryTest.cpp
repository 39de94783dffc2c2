// Commands run from inside a scan's event processing, on the same table and error list.
#include "commands/Commands.h"
#include "common/AppState.h"
#include "platform/Platform.h"
#include "results/RowActions.h"
#include "results/Saving.h"
#include "results/Sieve.h"
#include "results/Sorting.h"
#include "scans/Enumeration.h"
#include "scans/Search.h"
#include "scans/SpecialScans.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace vantorix {
namespace {

namespace fs = std::filesystem;

class ReentryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Walk order: the pictures of a folder, then its "sub" with one unreadable file.
        const RgbaImage photo = test::photoLike(96, 72, 3);
        test::writeImage(photo, dir / "sought.png", "png");
        for (const auto& [folder, count] : {std::pair{&outer, 6}, std::pair{&inner, 3}}) {
            fs::create_directories(*folder / "sub");
            for (int i = 0; i < count; ++i)
                test::writeImage(photo, *folder / (folder->filename().string() + std::to_string(i) + ".png"),
                                 "png");
            test::writeText(*folder / "sub" / "bad.jpg", "not a picture");
        }
        state.values.var1 = platform::toText(dir / "sought.png");
        state.values.var2 = platform::toText(outer);
        outerOrder = walk(outer);
    }

    std::vector<Candidate> walk(const fs::path& folder) const {
        return test::walkOrder(platform::toText(folder));
    }

    // The pictures of a walk order, leaving out the unreadable file.
    static std::vector<fs::path> pictures(const std::vector<Candidate>& order, std::size_t from = 0) {
        std::vector<fs::path> out;
        for (std::size_t i = from; i < order.size(); ++i)
            if (order[i].path.extension() == ".png")
                out.push_back(order[i].path);
        return out;
    }

    std::vector<fs::path> rowFiles() const { return test::rowFiles(state.tree); }

    // Runs `command` once, inside the event processing that follows the outer scan's
    // second candidate (before that candidate's row is added).
    void nestAtSecond(std::function<void()> command) {
        window.onProcessEvents = [this, command, done = false]() mutable {
            if (!done && (window.progress == "已处理2张")) {
                done = true;
                command();
            }
        };
    }

    test::TempDir dir;
    fs::path outer = dir / "outer";
    fs::path inner = dir / "inner";
    std::vector<Candidate> outerOrder;
    test::FakeWindow window;
    AppState state{window};
    test::DiagnosticCapture diagnostics;
};

TEST_F(ReentryTest, ANestedSearchEmptiesTheTableAndTheOuterScanThenGoesOnAppending) {
    nestAtSecond([&] {
        state.values.var2 = platform::toText(inner);
        start(state);
    });
    start(state);

    // The outer scan's first row went with the nested search's emptying; from its second
    // candidate on it appends after the nested rows, still counting on from its own place.
    std::vector<fs::path> expected = pictures(walk(inner));
    for (const fs::path& p : pictures(outerOrder, 1))
        expected.push_back(p);
    EXPECT_EQ(rowFiles(), expected);
    EXPECT_EQ(window.progress, "已处理6张");
    const QString innerBad = platform::toText(inner / "sub" / "bad.jpg");
    const QString outerBad = platform::toText(outer / "sub" / "bad.jpg");
    EXPECT_EQ(state.ERRORlist, QStringList({innerBad, outerBad}));
    ASSERT_EQ(window.boxes.size(), 2u);
    EXPECT_EQ(window.boxes[0].message, innerBad);
    EXPECT_EQ(window.boxes[1].message, innerBad + "\n" + outerBad);
}

TEST_F(ReentryTest, FilterSortSavePreviewAndOpenWorkOnTheRowsListedSoFar) {
    state.values.var8_1 = "1";
    state.values.var8_2 = "1";
    state.values.var9_1 = "2000-1-1";
    state.values.var9_2 = "2999-1-1";
    nestAtSecond([&] {
        ASSERT_EQ(state.tree.size(), 1);
        headingClicked(state, 'c');
        state.selection.select(state.tree.index(0, 0),
                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        treeviewClick(state);
        treeviewClick1(state);
        saveP(state);
        state.values.var7 = "1000000"; // no row is that large
        sieve(state);
    });
    start(state);

    EXPECT_EQ(rowFiles(), pictures(outerOrder, 1));
    ASSERT_EQ(window.previews.size(), 2u); // the sought picture, then the row
    EXPECT_EQ(window.previews[1].which, Preview::Lower);
    EXPECT_EQ(window.opened, std::vector<fs::path>{outerOrder[0].path});
    // The collection folder appeared inside the folder being walked; the walk does not revisit it.
    fs::path copy = outer / "saveP" / "fand_";
    copy += outerOrder[0].path.filename();
    EXPECT_TRUE(fs::is_regular_file(copy));
    EXPECT_EQ(state.ERRORlist.size(), 1);
}

TEST_F(ReentryTest, ClosingTheWindowEndsEveryScanCleanly) {
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        window.closed = false;
        state.tree.clear();
        window.onProcessEvents = [this] {
            if (window.progress == "已处理2张")
                window.closed = true;
        };
        if (kind == 0) {
            start(state);
            // The candidate being handled when the window closed is still finished.
            EXPECT_EQ(rowFiles(), (std::vector<fs::path>{outerOrder[0].path, outerOrder[1].path}));
        } else if (kind == 1) {
            SearchBW(state);
            EXPECT_EQ(state.tree.size(), 0);
        } else {
            SearchRepeat(state);
            EXPECT_EQ(state.tree.size(), 0);
        }
        EXPECT_EQ(window.progress, "已处理2张");
        window.progress.clear();
    }
}

TEST_F(ReentryTest, RowsANestedSearchAddsDuringDuplicateCodingStayAfterTheGroups) {
    nestAtSecond([&] {
        state.values.var2 = platform::toText(inner);
        start(state);
        state.values.var2 = platform::toText(outer);
    });
    SearchRepeat(state);

    const std::vector<fs::path> innerPictures = pictures(walk(inner));
    const std::vector<fs::path> groups = pictures(outerOrder);
    std::vector<fs::path> expected = groups;
    expected.insert(expected.end(), innerPictures.begin(), innerPictures.end());
    ASSERT_EQ(rowFiles(), expected);
    for (int r = 0; r < state.tree.size(); ++r)
        EXPECT_EQ(state.tree.cell(r, 7), r < int(groups.size()) ? QStringLiteral("组0") : QString()) << r;
    EXPECT_TRUE(window.status.startsWith("耗时"));
}

} // namespace
} // namespace vantorix
