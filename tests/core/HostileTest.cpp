// Every scan over a folder of what real disks hold: damaged and disguised files, unusual
// encodings, extreme sizes, links that loop or lead nowhere, names that are no valid text.
#include "commands/Commands.h"
#include "common/AppState.h"
#include "platform/Platform.h"
#include "results/RowActions.h"
#include "results/Saving.h"
#include "results/Sieve.h"
#include "results/Sorting.h"
#include "scans/Search.h"
#include "scans/SpecialScans.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace vantorix {
namespace {

namespace fs = std::filesystem;
using test::HostileEntry;

enum class Scan { Single, Code, Histogram, Colour, FileName, BlackWhite, Repeat };

struct ScanCase {
    const char* name;
    Scan scan;
};

const ScanCase kScans[] = {
    {"SingleFolderCode", Scan::Single}, {"TreeCode", Scan::Code},     {"Histogram", Scan::Histogram},
    {"Colour", Scan::Colour},           {"FileName", Scan::FileName}, {"BlackWhite", Scan::BlackWhite},
    {"Repeat", Scan::Repeat},
};

class HostileTest : public ::testing::TestWithParam<ScanCase> {
  protected:
    void SetUp() override {
        entries = test::makeHostileTree(tree.path(), tree.text());
        test::writeImage(test::photoLike(96, 72, 9), sought.path() / "sought.jpg", "jpg");
        state.values.var1 = platform::toText(sought.path() / "sought.jpg");
        state.values.var2 = tree.text();
        state.values.var3 = "0"; // every score is listed
        state.candidateFailed = [this](const QString& path) { failed.append(path); };
    }

    void run(Scan scan) {
        BoundValues& v = state.values;
        v.var5 = scan == Scan::Single;
        switch (scan) {
        case Scan::Single:
        case Scan::Code:
            v.numberChosen = 0;
            break;
        case Scan::Histogram:
            v.numberChosen = 1;
            break;
        case Scan::Colour:
            v.numberChosen = 2;
            break;
        case Scan::FileName:
            v.numberChosen = 3;
            break;
        case Scan::BlackWhite:
            SearchBW(state);
            return;
        case Scan::Repeat:
            SearchRepeat(state);
            return;
        }
        start(state);
    }

    // What the scan meets, split into what it must score and what must fail.
    void expected(Scan scan, std::set<fs::path>& scored, QStringList& failing) const {
        for (const HostileEntry& e : entries) {
            if (scan == Scan::Single && !e.topLevel)
                continue;
            const bool good = e.kind == HostileEntry::Good ||
                              (e.kind == HostileEntry::HeaderOnly && scan == Scan::FileName);
            if (good)
                scored.insert(e.path);
            else if (e.kind != HostileEntry::FolderLike || scan == Scan::Single)
                failing.append(e.pathText);
        }
    }

    std::ptrdiff_t lowerPreviews() const {
        return std::count_if(window.previews.begin(), window.previews.end(),
                             [](const test::FakeWindow::Shown& s) { return s.which == Preview::Lower; });
    }

    std::set<fs::path> rowFiles() const {
        const std::vector<fs::path> files = rowFilesInOrder();
        return std::set<fs::path>(files.begin(), files.end());
    }
    std::vector<fs::path> rowFilesInOrder() const { return test::rowFiles(state.tree); }

    void selectAll() {
        state.selection.select(
            QItemSelection(state.tree.index(0, 0), state.tree.index(state.tree.size() - 1, 7)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    HostileEntry::Kind kindOf(const fs::path& file) const {
        for (const HostileEntry& e : entries)
            if (e.path == file)
                return e.kind;
        ADD_FAILURE() << "a row names a file the tree does not hold";
        return HostileEntry::Bad;
    }

    test::TempDir tree;
    test::TempDir sought;
    std::vector<HostileEntry> entries;
    test::FakeWindow window;
    AppState state{window};
    QStringList failed;
    test::DiagnosticCapture diagnostics;
};

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

TEST_P(HostileTest, GoodFilesAreScoredAndBadOnesFailWithoutStoppingTheScan) {
    const Scan scan = GetParam().scan;
    std::set<fs::path> scored;
    QStringList failing;
    expected(scan, scored, failing);

    run(scan);

    EXPECT_EQ(sorted(failed), sorted(failing));
    EXPECT_EQ(diagnostics.lines, QStringList(QList<QString>(failing.size(), QStringLiteral("有图片不支持"))));
    const QString prefix = scan == Scan::Single ? QStringLiteral("处理了") : QStringLiteral("已处理");
    EXPECT_EQ(window.progress, prefix + QString::number(scored.size()) + QStringLiteral("张"));
    EXPECT_TRUE(window.status.startsWith("耗时")) << window.status.toStdString();

    const std::set<fs::path> listed = rowFiles();
    switch (scan) {
    case Scan::BlackWhite:
    case Scan::Repeat:
        // Only some of the scored pictures are grey or have a twin; none other may be listed.
        EXPECT_TRUE(std::includes(scored.begin(), scored.end(), listed.begin(), listed.end()));
        EXPECT_TRUE(window.boxes.empty());
        EXPECT_TRUE(state.ERRORlist.isEmpty());
        break;
    default:
        EXPECT_EQ(listed, scored);
        EXPECT_EQ(sorted(state.ERRORlist), sorted(failing));
        ASSERT_EQ(window.boxes.size(), 1u);
        EXPECT_EQ(window.boxes[0].message, state.ERRORlist.join('\n'));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScan, HostileTest, ::testing::ValuesIn(kScans),
                         [](const ::testing::TestParamInfo<ScanCase>& p) { return p.param.name; });

class HostileRows : public HostileTest {};

TEST_F(HostileRows, ListedRowsPreviewOpenSortFilterAndSaveByTheirOwnPaths) {
    run(Scan::Code);
    std::set<fs::path> scored;
    QStringList failing;
    expected(Scan::Code, scored, failing);
    ASSERT_EQ(rowFiles(), scored);
    const int n = state.tree.size();

    // Every listed picture previews, the extreme sizes included.
    selectAll();
    treeviewClick(state);
    EXPECT_EQ(lowerPreviews(), n);

    // Opening hands over each path exactly as the system listed it.
    treeviewClick1(state);
    EXPECT_EQ(window.opened, rowFilesInOrder());
    const fs::path oddName = tree.path() / std::string("bad\xff\xfe.jpg");
    EXPECT_NE(std::find(window.opened.begin(), window.opened.end(), oddName), window.opened.end());
    treeviewClick2(state);
    ASSERT_EQ(int(window.folders.size()), n);
    const fs::path oddFolder = tree.path() / "dir 'with' \"quotes\"" / std::string("中文\n目录\xff");
    EXPECT_NE(std::find(window.folders.begin(), window.folders.end(), oddFolder), window.folders.end());

    // Every heading sorts both ways; the rows stay the same rows.
    for (char column = 'a'; column <= 'h'; ++column) {
        headingClicked(state, column);
        headingClicked(state, column);
        ASSERT_EQ(rowFiles(), scored) << column;
    }

    // The filter reads the sizes of the extreme pictures like any other: "1*1" and "1*5000" go.
    state.values.var7 = "0";
    state.values.var8_1 = "2";
    state.values.var8_2 = "1";
    state.values.var9_1 = "2000-01-01";
    state.values.var9_2 = "2999-12-31";
    sieve(state);
    std::set<fs::path> kept = scored;
    kept.erase(tree.path() / "one.png");
    kept.erase(tree.path() / "tall.jpg");
    EXPECT_EQ(rowFiles(), kept);

    // Saving copies every file byte for byte under its own name, bytes that are no text included.
    window.boxes.clear();
    saveP(state);
    EXPECT_EQ(int(window.boxes.size()), state.tree.size());
    for (const fs::path& file : kept) {
        fs::path copy = tree.path() / "saveP" / "fand_";
        copy += file.filename();
        ASSERT_TRUE(fs::is_regular_file(copy)) << copy;
        EXPECT_EQ(test::readBytes(copy), test::readBytes(file)) << copy;
    }
    EXPECT_TRUE(fs::is_regular_file(tree.path() / "saveP" / std::string("fand_bad\xff\xfe.jpg")));
}

TEST_F(HostileRows, ANameSearchListsDamagedFilesAndTheirPreviewEndsTheHandlerThere) {
    run(Scan::FileName);
    // The header gives the size the table shows; one claiming more pixels than can be held
    // fails here as in every other scan.
    std::map<fs::path, QString> sizes;
    for (int r = 0; r < state.tree.size(); ++r)
        sizes[state.tree.row(r).file] = state.tree.cell(r, 5);
    EXPECT_EQ(sizes.count(tree.path() / "huge.png"), 0u);
    EXPECT_EQ(sizes[tree.path() / "wide.png"], "5000*1");

    // The rows in table order up to the first damaged one preview; that one ends the handler.
    const std::vector<fs::path> files = rowFilesInOrder();
    const auto firstDamaged = std::find_if(files.begin(), files.end(), [this](const fs::path& f) {
        return kindOf(f) == HostileEntry::HeaderOnly;
    });
    ASSERT_NE(firstDamaged, files.end());
    selectAll();
    treeviewClick(state);
    EXPECT_EQ(lowerPreviews(), firstDamaged - files.begin());
    ASSERT_FALSE(window.boxes.empty());
    EXPECT_TRUE(window.boxes.back().message.startsWith("无法预览图片"));
}

TEST_F(HostileRows, EveryFileOfTheTreeAsTheSoughtPicture) {
    state.values.var2 = sought.text(); // a folder with nothing to scan
    state.values.numberChosen = 3;
    for (const HostileEntry& e : entries) {
        if (!e.topLevel || e.pathText.contains(QChar::ReplacementCharacter))
            continue; // a typed path is text: a name that is no valid text cannot be typed
        SCOPED_TRACE(e.pathText.toStdString());
        state.values.var1 = e.pathText;
        state.tree.append(ResultRow{});
        state.ERRORlist = QStringList{"before"};
        window.boxes.clear();
        window.status = "耗时";
        try {
            start(state);
        } catch (const std::exception&) {
            // Ends the command; what it did so far stays.
        }
        switch (e.kind) {
        case HostileEntry::Good:
            EXPECT_TRUE(window.boxes.empty());
            EXPECT_TRUE(window.status.startsWith("耗时"));
            break;
        case HostileEntry::HeaderOnly:
            // The header reads, the preview cannot decode: named before anything changes.
            ASSERT_EQ(window.boxes.size(), 1u);
            EXPECT_EQ(window.boxes[0].message, "【所寻图片】无法解码，文件可能已损坏或不完整：" + e.pathText);
            EXPECT_EQ(window.status, "耗时");
            EXPECT_EQ(state.tree.size(), 1);
            EXPECT_EQ(state.ERRORlist, QStringList{"before"});
            break;
        case HostileEntry::Bad:
        case HostileEntry::FolderLike: {
            ASSERT_EQ(window.boxes.size(), 1u);
            std::error_code ec;
            const fs::file_status st = fs::status(e.path, ec);
            const QString& message = window.boxes[0].message;
            if (fs::is_directory(st))
                EXPECT_EQ(message, "【所寻图片】是一个文件夹，不是图片：" + e.pathText);
            else if (!fs::exists(st)) // a dangling link or a loop of links
                EXPECT_TRUE(message.startsWith("【所寻图片】") && message.endsWith(e.pathText))
                    << message.toStdString();
            else
                EXPECT_EQ(message, "【所寻图片】格式不支持，可能是后缀名与实际格式不符导致的无法处理！");
            EXPECT_EQ(state.tree.size(), 1);
            EXPECT_EQ(state.ERRORlist, QStringList{"before"});
            break;
        }
        }
        state.tree.clear();
    }
}

} // namespace
} // namespace vantorix
