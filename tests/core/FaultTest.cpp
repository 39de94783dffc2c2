// Files and folders that change under a running command.
#include "commands/Commands.h"
#include "common/AppState.h"
#include "platform/Platform.h"
#include "results/Saving.h"
#include "scans/Enumeration.h"
#include "scans/ResultRows.h"
#include "scans/Search.h"
#include "scans/SpecialScans.h"
#include "scans/WorkerPool.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

namespace vantorix {
namespace {

namespace fs = std::filesystem;

// How many candidates the pipeline takes ahead of the one the window thread is at.
int lookAhead() {
    // With no threads reported this still counts as one, giving 4; with four threads it gives 16
    // candidates.
    return std::max(1, WorkerPool::instance().threadCount()) * 4;
}

// Runs a whole command while files change under it. The sought picture lives outside root, and
// var1, var2 and var3 are set to its path, the root folder and "90". Members are initialised in
// declaration order, so dir precedes root, which is built from it, and window precedes state,
// which is built with it.
class FaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(root);
        // A small fixed photo, so every copy that fill writes has the same pixels as the sought
        // picture.
        photo = test::photoLike(96, 72, 5);
        test::writeImage(photo, dir / "sought.png", "png");
        state.values.var1 = platform::toText(dir / "sought.png");
        state.values.var2 = platform::toText(root);
        state.values.var3 = "90";
    }

    // `count` copies of the sought picture in `folder`.
    void fill(const fs::path& folder, int count) {
        fs::create_directories(folder);
        for (int i = 0; i < count; ++i)
            test::writeImage(photo, folder / ("p" + std::to_string(i) + ".png"), "png");
    }

    // The candidates in the order a scan meets them.
    std::vector<Candidate> walkOrder(bool single) const { return test::walkOrder(state.values.var2, single); }
    std::vector<fs::path> rowFiles() const { return test::rowFiles(state.tree); }

    // Runs `action` once, at the first event processing after `progress` was shown (or at
    // the very first event processing when `progress` is empty).
    void at(const QString& progress, std::function<void()> action) {
        // Each call appends an action and reinstalls the same hook. The hook scans every
        // registered action, so earlier ones stay live.
        actions.push_back({progress, std::move(action), false});
        window.onProcessEvents = [this] {
            for (auto& a : actions)
                if (!a.done && (a.progress.isEmpty() || window.progress == a.progress)) {
                    // The action is marked done before it runs, so one that itself processes
                    // events is not re-entered and runs only once.
                    a.done = true;
                    a.action();
                }
        };
    }

    // One scheduled change: the progress text to wait for, what to do, and whether it has already
    // run.
    struct Action {
        QString progress;
        std::function<void()> action;
        bool done;
    };
    std::vector<Action> actions;
    test::TempDir dir;
    fs::path root = dir / "root";
    RgbaImage photo;
    test::FakeWindow window;
    AppState state{window};
    test::DiagnosticCapture diagnostics;
};

class ChangedFiles : public FaultTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ChangedFiles, FilesChangedAfterListingFailOrScoreByWhatTheyHoldNow) {
    // The parameter picks the enumeration through var5: false walks the tree, true lists the
    // single folder.
    const bool single = GetParam();
    state.values.var5 = single;
    // With one thread this gives 4+6 = 10 files, and the last three lie beyond the look-ahead when
    // the first events are processed.
    const int total = lookAhead() + 6;
    fill(root, total);
    const std::vector<Candidate> order = walkOrder(single);
    ASSERT_EQ(int(order.size()), total);
    // Far enough ahead that nothing has opened them when the first events are processed.
    const Candidate& replacedByOther = order[std::size_t(total - 3)];
    const Candidate& replacedByText = order[std::size_t(total - 2)];
    const Candidate& deleted = order[std::size_t(total - 1)];
    // Already measured when it goes: its row cannot be formed.
    const Candidate& goneBeforeItsRow = order[2];

    // At the first event processing, one file gets other pixels, one becomes text and one is
    // deleted.
    at({}, [&] {
        test::writeImage(test::photoLike(96, 72, 77), replacedByOther.path, "png");
        test::writeText(replacedByText.path, "no longer a picture");
        fs::remove(deleted.path);
    });
    // The progress text naming 3 shows once three candidates are done, so order[2] has already
    // been measured when it is removed.
    at(QString(single ? "处理了" : "已处理") + "3张", [&] { fs::remove(goneBeforeItsRow.path); });

    start(state);

    // The expected list puts order[2] first, ahead of the two later failures, which follow in walk
    // order.
    EXPECT_EQ(state.ERRORlist,
              QStringList({goneBeforeItsRow.pathText, replacedByText.pathText, deleted.pathText}));
    // Every other copy matches the sought picture and keeps its row in walk order. The replaced
    // picture is scored on its new pixels and gets no row.
    std::vector<fs::path> listed;
    for (const Candidate& c : order)
        if (c.path != replacedByOther.path && c.path != replacedByText.path && c.path != deleted.path &&
            c.path != goneBeforeItsRow.path)
            listed.push_back(c.path);
    EXPECT_EQ(rowFiles(), listed);
    // The one that failed at its row had been counted already.
    EXPECT_EQ(window.progress, QString(single ? "处理了" : "已处理") + QString::number(total - 2) + "张");
    // A single message box lists every failed path, one per line. With ten files, for example, the
    // final progress names 8.
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].message, state.ERRORlist.join('\n'));
}

// Runs the test once for each enumeration, naming the instances Tree and Single.
INSTANTIATE_TEST_SUITE_P(BothEnumerations, ChangedFiles, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Single" : "Tree"; });

// The root's own files outnumber the look-ahead, so the walk has not entered gone at the first
// event processing. Removing it leaves no error and no box, and only the root's files and kept's
// two copies become rows.
TEST_F(FaultTest, AFolderRemovedBeforeTheWalkReachesItIsSkippedSilently) {
    fill(root, lookAhead() + 4);
    fill(root / "gone", 3);
    fill(root / "kept", 2);
    at({}, [&] { fs::remove_all(root / "gone"); });

    start(state);

    EXPECT_TRUE(state.ERRORlist.isEmpty());
    EXPECT_TRUE(window.boxes.empty());
    EXPECT_EQ(state.tree.size(), lookAhead() + 4 + 2);
    for (const fs::path& f : rowFiles())
        EXPECT_NE(f.parent_path(), root / "gone");
    // The status begins with the text the scan shows when it ends normally.
    EXPECT_TRUE(window.status.startsWith("耗时"));
}

TEST_F(FaultTest, TheSearchFolderRemovedMidScanFailsWhatWasListedAndEndsNormally) {
    fill(root, lookAhead() + 4);
    fill(root / "sub", 2);
    std::vector<QString> listed;
    for (const Candidate& c : walkOrder(false))
        if (c.path.parent_path() == root)
            listed.push_back(c.pathText);
    // Removing root at once fails exactly the candidates already listed from root's own files. sub
    // is never reached, so none of its files is reported.
    at({}, [&] { fs::remove_all(root); });

    start(state);

    EXPECT_EQ(state.tree.size(), 0);
    EXPECT_EQ(std::vector<QString>(state.ERRORlist.begin(), state.ERRORlist.end()), listed);
    EXPECT_TRUE(window.status.startsWith("耗时"));
}

TEST_F(FaultTest, AGroupedPictureGoneBeforeItsRowEndsTheDuplicateScanKeepingEarlierRows) {
    fill(root, 2);
    test::writeImage(test::photoLike(96, 72, 40), root / "q0.png", "png");
    test::writeImage(test::photoLike(96, 72, 40), root / "q1.png", "png");
    const std::vector<Candidate> order = walkOrder(false);
    // The four pictures form two groups of two. The last one in walk order is removed once the
    // progress text naming 4 shows, before its row is formed.
    at("已处理4张", [&] { fs::remove(order.back().path); });

    // The failure propagates out of SearchRepeat.
    EXPECT_ANY_THROW(SearchRepeat(state));

    // The rows before it stay with their bare group numbers; the ordering pass never ran.
    ASSERT_EQ(state.tree.size(), 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(state.tree.row(r).file, order[std::size_t(r)].path);
        EXPECT_FALSE(state.tree.cell(r, 7).startsWith("组"));
    }
    // The status keeps the in-progress text because the scan never finished.
    EXPECT_EQ(window.status, "正在处理……");
}

class SavingFaults : public FaultTest {
  protected:
    // Three small text files are entered as rows with score 100, so saveP has three rows to copy,
    // in the order a, b, c.
    void SetUp() override {
        FaultTest::SetUp();
        fs::create_directories(dir / "files");
        for (const char* name : {"a.png", "b.png", "c.png"}) {
            const fs::path file = dir / "files" / name;
            test::writeText(file, std::string("contents of ") + name);
            treePrint(state.tree, 100.0, RowSource{platform::toText(dir / "files"), name, file, 1, 1}, {});
        }
    }
    // Where saveP is expected to put the copy of a file: a saveP folder under the given folder,
    // with fand_ before the name.
    fs::path saved(const fs::path& folder, const char* name) const {
        return folder / "saveP" / (std::string("fand_") + name);
    }
};

TEST_F(SavingFaults, AFileInPlaceOfTheCollectionFolderEndsTheSaveAndKeepsEarlierCopies) {
    // The search folder is read anew for each row: the user points it elsewhere meanwhile.
    const fs::path blocked = dir / "blocked";
    fs::create_directories(blocked);
    test::writeText(blocked / "saveP", "a file, not a folder");
    // Every box switches the search folder to blocked, so after a's success box the next copy
    // meets a file where the saveP folder should be.
    window.onMessageBox = [&](const QString&, const QString&) {
        state.values.var2 = platform::toText(blocked);
    };

    EXPECT_NO_THROW(saveP(state));

    // The success box of a, then the box that names b and why.
    ASSERT_EQ(window.boxes.size(), 2u);
    EXPECT_EQ(window.boxes[1].title, "啊欧");
    EXPECT_TRUE(window.boxes[1].message.contains("此前已保存1个文件"))
        << window.boxes[1].message.toStdString();
    // a was copied before the switch, b failed, and c was never tried.
    EXPECT_EQ(test::readBytes(saved(root, "a.png")), "contents of a.png");
    EXPECT_EQ(test::readBytes(blocked / "saveP"), "a file, not a folder");
    EXPECT_FALSE(fs::exists(saved(root, "c.png")));
}

TEST_F(SavingFaults, ADestinationThatCannotBeWrittenEndsTheSaveThere) {
    // A folder of the copy's name cannot be written, whoever runs the program.
    fs::create_directories(saved(root, "b.png"));

    // The copy of a succeeds, the copy of b finds a folder in its place, and the save stops before
    // c.
    EXPECT_NO_THROW(saveP(state));

    ASSERT_EQ(window.boxes.size(), 2u);
    EXPECT_EQ(window.boxes[1].title, "啊欧");
    EXPECT_TRUE(window.boxes[1].message.contains("此前已保存1个文件"))
        << window.boxes[1].message.toStdString();
    EXPECT_EQ(test::readBytes(saved(root, "a.png")), "contents of a.png");
    EXPECT_TRUE(fs::is_directory(saved(root, "b.png")));
    EXPECT_FALSE(fs::exists(saved(root, "c.png")));
}

TEST_F(SavingFaults, AReadOnlyCollectionFolderEndsTheSaveAndLosesNothing) {
    // The earlier copy and the folder are made read-only. If the probe file can still be written,
    // because the bits do not bind this user, the test is skipped.
    const fs::path folder = root / "saveP";
    fs::create_directories(folder);
    test::writeText(saved(root, "a.png"), "an earlier copy");
    fs::permissions(saved(root, "a.png"), fs::perms::owner_read);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    if (std::ofstream(folder / "probe"))
        GTEST_SKIP() << "permission bits do not bind this user";

    EXPECT_NO_THROW(saveP(state));

    // Only the permission failure box appears, the earlier copy keeps its contents, and b is not
    // written.
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_TRUE(window.boxes[0].message.contains("没有权限")) << window.boxes[0].message.toStdString();
    EXPECT_EQ(test::readBytes(saved(root, "a.png")), "an earlier copy");
    EXPECT_FALSE(fs::exists(saved(root, "b.png")));
}

} // namespace
} // namespace vantorix
