/*
 * Tests sieve and rowPasses, the per-row check that sieve applies. sieve keeps only the result
 * rows that meet the limits in state.values: a minimum size in var7, a minimum width and height in
 * var8_1 and var8_2, and a date range from var9_1 to var9_2. It then rebuilds the table from the
 * rows that pass. The fixture sets limits of 100, 60 by 40, and 2024-03-01 to 2024-03-08, and adds
 * rows whose size, dimensions and time are plain texts. Every limit is parsed before any row is
 * tested, so a bad limit shows one box and changes nothing. A row value that cannot be read throws
 * ReadError, and the table is left as it was.
 */
#include "results/Sieve.h"
#include "common/AppState.h"
#include "common/Text.h"
#include "results/Sorting.h"
#include "scans/ResultRows.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <QDate>

namespace vantorix {
namespace {

using test::FakeWindow;

class SieveTest : public ::testing::Test {
  protected:
    SieveTest() {
        BoundValues& v = state.values;
        v.var7 = "100";
        v.var8_1 = "60";
        v.var8_2 = "40";
        v.var9_1 = "2024-03-01";
        v.var9_2 = "2024-03-08";
    }
    // A row by its size, dimensions and time stamp; the stem names it.
    std::uint64_t add(const QString& name, const QString& size, const QString& dims, const QString& time) {
        ResultRow row;
        // Cells are score, folder, stem, extension, size, dimensions as W*H, time stamp, and an
        // empty last cell.
        row.texts = {"90.0", "/pics", name, ".jpg", size, dims, time, ""};
        row.file = "/pics/" + name.toStdString() + ".jpg";
        return state.tree.append(row);
    }
    QStringList names() const {
        QStringList out;
        for (int i = 0; i < state.tree.size(); ++i)
            out << state.tree.row(i).stem();
        return out;
    }
    std::vector<std::uint64_t> ids() const { return test::rowIdentifiers(state.tree); }
    void selectAll() {
        for (int i = 0; i < state.tree.size(); ++i)
            state.selection.select(state.tree.index(i, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    FakeWindow window;
    AppState state{window};
};

// Every bound is inclusive: size 100, width 60, height 40, and any time on the first or last day
// all pass.
TEST_F(SieveTest, EveryBoundIsIncluded) {
    struct Case {
        const char* name;
        const char* size;
        const char* dims;
        const char* time;
        bool kept;
    };
    const Case cases[] = {
        {"atEveryBound", "100.0", "60*40", "2024-03-01 00:00:00", true},
        {"lastSecondOfLastDay", "100.0", "60*40", "2024-03-08 23:59:59", true},
        {"sizeBelow", "99.99", "60*40", "2024-03-05 12:00:00", false},
        {"widthBelow", "500.0", "59*400", "2024-03-05 12:00:00", false},
        {"heightBelow", "500.0", "600*39", "2024-03-05 12:00:00", false},
        {"dayBefore", "500.0", "600*400", "2024-02-29 23:59:59", false},
        {"dayAfter", "500.0", "600*400", "2024-03-09 00:00:00", false},
        {"fullWidthDigits", "１２０.５", "１０２４*７６８", "2024-03-05 12:00:00", true},
    };
    for (const Case& c : cases)
        add(QString::fromUtf8(c.name), QString::fromUtf8(c.size), QString::fromUtf8(c.dims),
            QString::fromUtf8(c.time));
    sieve(state);
    QStringList expected;
    for (const Case& c : cases)
        if (c.kept)
            expected << QString::fromUtf8(c.name);
    EXPECT_EQ(names(), expected);
    EXPECT_TRUE(window.boxes.empty());
    // Running it again with the same limits keeps the same rows in the same order.
    sieve(state);
    EXPECT_EQ(names(), expected);
}

TEST_F(SieveTest, RealFileOf102399BytesPassesAMinimumOf100) {
    test::TempDir dir;
    const auto file = dir / "big.jpg";
    test::writeText(file, std::string(102399, 'x'));
    treePrint(state.tree, 100.0, RowSource{dir.text(), "big.jpg", file, 640, 480}, {});
    // 102399 / 1024 = 99.999…, which the row shows as 100.0; the row then passes a minimum of 100,
    // so the sieve goes by the shown value.
    ASSERT_EQ(state.tree.cell(0, columnIndex('e')), "100.0");
    // The row is stamped now: a range around today keeps it.
    const QDate today = QDate::currentDate();
    state.values.var9_1 = today.addDays(-1).toString("yyyy-MM-dd");
    state.values.var9_2 = today.addDays(1).toString("yyyy-MM-dd");
    sieve(state);
    EXPECT_EQ(state.tree.size(), 1);
}

// Dates without leading zeros parse, a one-day range keeps that day's rows, and a start later than
// the end keeps nothing instead of swapping the two.
TEST_F(SieveTest, LimitsWithoutLeadingZerosAndReversedRange) {
    add("in", "200.0", "600*400", "2024-03-05 10:00:00");
    state.values.var9_1 = "2024-3-5";
    state.values.var9_2 = "2024-3-5";
    sieve(state);
    EXPECT_EQ(names(), QStringList{"in"});
    state.values.var9_1 = "2024-03-06"; // later than the last date
    sieve(state);
    EXPECT_TRUE(names().isEmpty());
}

TEST_F(SieveTest, EmptyLimitSelectsTheTabThenShowsTheMessage) {
    // Member pointers let the loop blank each limit in turn while the other limits stay set.
    QString BoundValues::*const limits[] = {&BoundValues::var7, &BoundValues::var8_1, &BoundValues::var8_2,
                                            &BoundValues::var9_1, &BoundValues::var9_2};
    for (auto limit : limits) {
        FakeWindow w;
        AppState s{w};
        s.values = state.values;
        s.values.*limit = QString();
        s.tree.append(ResultRow{{"90.0", "/p", "x", ".jpg", "1.0", "1*1", "1999-01-01 00:00:00", ""}, {}});
        std::vector<int> tabsAtBox;
        w.onMessageBox = [&](const QString&, const QString&) { tabsAtBox = w.tabs; };
        sieve(s);
        ASSERT_EQ(w.boxes.size(), 1u);
        EXPECT_EQ(w.boxes[0].title, "啊欧");
        EXPECT_EQ(w.boxes[0].message, "【文件限制】请完整填写");
        // Tab 1 is selected before the box shows, and the table keeps its row.
        EXPECT_EQ(tabsAtBox, std::vector<int>{1});
        EXPECT_EQ(s.tree.size(), 1);
    }
}

TEST_F(SieveTest, UnreadableLimitIsNamedBeforeAnyRowIsTested) {
    struct Case {
        const char* what;
        QString BoundValues::*limit;
        const char* text;
        const char* message;
    };
    // Width and height must be whole numbers, so 40.5 is refused; 2026-02-30 is refused because
    // that day does not exist.
    const Case cases[] = {
        {"letters for the size", &BoundValues::var7, "abc",
         "【图片大小】无法识别：“abc”。请填写一个数字（单位KB），例如100。"},
        {"blanks only", &BoundValues::var8_1, "   ",
         "【最小尺寸】的宽度无法识别：“   ”。请填写一个整数（单位像素），例如60。"},
        {"fraction in a whole number", &BoundValues::var8_2, "40.5",
         "【最小尺寸】的高度无法识别：“40.5”。请填写一个整数（单位像素），例如40。"},
        {"day that does not exist", &BoundValues::var9_1, "2026-02-30",
         "【日期区间】的起始日期无法识别：“2026-02-30”。请按“年-月-日”填写一个存在的日期，例如2020-05-07。"},
        {"date in another form", &BoundValues::var9_2, "08.03.2024",
         "【日期区间】的结束日期无法识别：“08.03.2024”。请按“年-月-日”填写一个存在的日期，例如2020-05-07。"},
    };
    const BoundValues defaults = state.values;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindow w;
        AppState s{w};
        s.values = defaults;
        s.values.*c.limit = QString::fromUtf8(c.text);
        // Even where every row would fail an earlier test, the limit is named and nothing changes.
        s.tree.append(
            ResultRow{{"90.0", "/p", "small", ".jpg", "1.0", "600*400", "2024-03-05 10:00:00", ""}, {}});
        s.tree.append(
            ResultRow{{"90.0", "/p", "large", ".jpg", "500.0", "600*400", "2024-03-05 10:00:00", ""}, {}});
        const auto before = test::rowIdentifiers(s.tree);
        std::vector<int> tabsAtBox;
        w.onMessageBox = [&](const QString&, const QString&) { tabsAtBox = w.tabs; };
        EXPECT_NO_THROW(sieve(s));
        ASSERT_EQ(w.boxes.size(), 1u);
        EXPECT_EQ(w.boxes[0].title, "啊欧");
        EXPECT_EQ(w.boxes[0].message, QString::fromUtf8(c.message));
        EXPECT_EQ(tabsAtBox, std::vector<int>{1});
        // Unchanged identifiers mean no row was rebuilt.
        EXPECT_EQ(test::rowIdentifiers(s.tree), before);
    }
}

TEST_F(SieveTest, UnreadableRowValueFailsWhenReachedAndOtherColumnsAreNotRead) {
    // Column a of the black-and-white list holds "--", which the filter never reads.
    add("bw", "500.0", "600*400", "2024-03-05 10:00:00");
    // tooSmall fails on size first, so its garbage dimensions and time are never parsed.
    state.tree.append(ResultRow{{"--", "/p", "tooSmall", ".jpg", "1.0", "garbage", "garbage", ""}, {}});
    sieve(state);
    EXPECT_EQ(names(), QStringList{"bw"});
    // noHeight passes the size check, then "600" has no height part and throws; rows are tested
    // before the table is rebuilt, so the identifiers stay the same.
    state.tree.append(
        ResultRow{{"--", "/p", "noHeight", ".jpg", "500.0", "600", "2024-03-05 10:00:00", ""}, {}});
    const auto before = ids();
    EXPECT_THROW(sieve(state), ReadError);
    EXPECT_EQ(ids(), before);
}

TEST_F(SieveTest, KeptRowsAreNewUnselectedRowsInTheSortedOrder) {
    add("b", "500.0", "600*400", "2024-03-05 10:00:00");
    add("drop", "1.0", "600*400", "2024-03-05 10:00:00");
    add("c", "500.0", "600*400", "2024-03-05 10:00:00");
    add("a", "500.0", "600*400", "2024-03-05 10:00:00");
    headingClicked(state, 'c');
    selectAll();
    const auto oldIds = ids();
    // After the heading click, row 0 is a; it is compared with the rebuilt row 0 below.
    const ResultRow original = state.tree.row(0);
    sieve(state);
    ASSERT_EQ(names(), QStringList({"a", "b", "c"}));
    const auto newIds = ids();
    // Kept rows get new identifiers above every old one, in ascending order, and lose their
    // selection.
    EXPECT_GT(newIds[0], *std::max_element(oldIds.begin(), oldIds.end()));
    EXPECT_TRUE(std::is_sorted(newIds.begin(), newIds.end()));
    EXPECT_TRUE(state.selectedRows().empty());
    EXPECT_EQ(state.tree.row(0).texts, original.texts);
    EXPECT_EQ(state.tree.row(0).file, original.file);
    // The sort order and the heading's direction flag for column c survive the sieve.
    EXPECT_TRUE(state.headingDescending[std::size_t(columnIndex('c'))]);
}

TEST_F(SieveTest, EmptyTableStillNamesAnUnreadableLimit) {
    // Limits are checked even when there are no rows to test.
    state.values.var8_1 = "not a number";
    EXPECT_NO_THROW(sieve(state));
    EXPECT_EQ(state.tree.size(), 0);
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].title, "啊欧");
}

TEST(RowPasses, OnlyTheGivenLimitsAreTestedAndRead) {
    const ResultRow row{{"--", "/p", "x", ".png", "?", "800*600", "?", ""}, {}};
    SieveLimits limits;
    // Default SieveLimits test nothing, so even "?" cells pass; a column is read only when its
    // limit is set.
    EXPECT_TRUE(rowPasses(row, limits));
    limits.minWidth = 800;
    limits.minHeight = 600;
    EXPECT_TRUE(rowPasses(row, limits));
    limits.minHeight = 601;
    EXPECT_FALSE(rowPasses(row, limits));
    limits.minHeight.reset();
    limits.lastDate = QDate(2024, 1, 1);
    // Setting a date limit makes the "?" time cell get read, which throws ReadError.
    EXPECT_THROW(rowPasses(row, limits), ReadError);
}

} // namespace
} // namespace vantorix
