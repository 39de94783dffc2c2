/*
 * Tests how heading clicks sort the result table. Each test fills an AppState, backed by a
 * FakeWindow, with rows. It then calls headingClicked, which flips a per-column direction flag, or
 * calls treeview_sort_column1 (used here for text columns) or treeview_sort_column2 (used here for
 * the numeric column a) with an explicit direction. The fixture's helpers read back one column's
 * texts, the row identifiers in table order and each column's stored flag. Assertions cover the
 * order, how ties break, the flag's state and which row stays selected.
 */
#include "results/Sorting.h"
#include "common/AppState.h"
#include "common/Text.h"
#include "scans/ResultRows.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace vantorix {
namespace {

using test::FakeWindow;

class SortingTest : public ::testing::Test {
  protected:
    // A row whose numeric columns hold numbers, with the given texts in the named columns.
    std::uint64_t add(std::initializer_list<std::pair<char, QString>> cells) {
        // Columns 0 and 4 get readable numbers by default, so a numeric sort on them succeeds
        // unless a test puts other text there.
        ResultRow row;
        row.texts[0] = QStringLiteral("90.0");
        row.texts[4] = QStringLiteral("12.5");
        // Cells given by the caller are written after the defaults, so they override them;
        // columnIndex maps the heading letter to the slot in texts.
        for (const auto& [id, text] : cells)
            row.texts[std::size_t(columnIndex(id))] = text;
        // The identifier that append returns is what ids() later reports, in table order.
        return state.tree.append(row);
    }
    QStringList column(char id) const {
        QStringList out;
        // Rows are read in their current visual order, so the list reflects the last sort.
        for (int i = 0; i < state.tree.size(); ++i)
            out << state.tree.cell(i, columnIndex(id));
        return out;
    }
    std::vector<std::uint64_t> ids() const { return test::rowIdentifiers(state.tree); }
    // The flag is true after an ascending click, meaning the next click on that heading sorts
    // descending.
    bool descending(char id) const { return state.headingDescending[std::size_t(columnIndex(id))]; }

    // The window is declared before state so it is built first; state's constructor takes it.
    FakeWindow window;
    AppState state{window};
};

// Each column keeps its own flag, so clicking one heading never changes where another heading's
// next click goes.
TEST_F(SortingTest, EachHeadingAlternatesOnItsOwn) {
    for (const char* t : {"b", "c", "a"})
        add({{'c', QString::fromLatin1(t)}});
    headingClicked(state, 'c');
    EXPECT_EQ(column('c'), QStringList({"a", "b", "c"}));
    EXPECT_TRUE(descending('c'));
    headingClicked(state, 'e'); // another heading leaves c's direction alone
    EXPECT_TRUE(descending('c'));
    // Heading e flips even though it never took part in the earlier sort of c.
    EXPECT_TRUE(descending('e'));
    headingClicked(state, 'c');
    EXPECT_EQ(column('c'), QStringList({"c", "b", "a"}));
    headingClicked(state, 'c');
    EXPECT_EQ(column('c'), QStringList({"a", "b", "c"}));
    EXPECT_TRUE(descending('c'));
    // Column a was never clicked, so its flag keeps its initial false.
    EXPECT_FALSE(descending('a'));
}

// Text columns compare by code point, not naturally: "1024*768" sorts before "800*600", and group
// 10 sorts before group 2.
TEST_F(SortingTest, TextSortOrdersByCodePoint) {
    struct Case {
        char column;
        QStringList given;
        QStringList ascending;
    };
    const Case cases[] = {
        {'d',
         {".png", ".jpg", ".PNG", ".JPEG", ".jpeg", ".JPG"},
         {".JPEG", ".JPG", ".PNG", ".jpeg", ".jpg", ".png"}},
        {'f', {"800*600", "1024*768"}, {"1024*768", "800*600"}},
        {'g',
         {"2024-03-10 08:00:00", "2023-12-31 23:59:59", "2024-03-09 09:00:00"},
         {"2023-12-31 23:59:59", "2024-03-09 09:00:00", "2024-03-10 08:00:00"}},
        {'h', {"重复组2", "重复组10", "重复组1"}, {"重复组1", "重复组10", "重复组2"}},
        {'c', {"ab", "a", "B"}, {"B", "a", "ab"}},
        // U+FF01 is below U+1F600 although its UTF-16 unit is above the surrogates.
        {'c',
         {QString::fromUcs4(U"\U0001F600"), QString::fromUcs4(U"\uFF01"), QString::fromUcs4(U"\uD7FF")},
         {QString::fromUcs4(U"\uD7FF"), QString::fromUcs4(U"\uFF01"), QString::fromUcs4(U"\U0001F600")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ascending.join(QLatin1Char(' ')).toStdString());
        // Each case starts from an empty table so that rows from an earlier case do not mix in.
        state.tree.clear();
        for (const QString& t : c.given)
            add({{c.column, t}});
        treeview_sort_column1(state, c.column, false);
        EXPECT_EQ(column(c.column), c.ascending);
        // No two texts in a case are equal, so descending must be the exact reverse of ascending.
        treeview_sort_column1(state, c.column, true);
        QStringList reversed(c.ascending.rbegin(), c.ascending.rend());
        EXPECT_EQ(column(c.column), reversed);
    }
}

// Ties in a text sort are broken by row identifier, not by the order the table had before the
// sort.
TEST_F(SortingTest, EqualTextsGoByIdentifierWhateverTheCurrentOrder) {
    // Column h empty everywhere: ascending restores insertion order, descending reverses it.
    const auto first = add({{'a', "50.0"}});
    const auto second = add({{'a', "99.0"}});
    const auto third = add({{'a', "70.0"}});
    // Sorting by score ascending (50, 70, 99) leaves the order first, third, second, which differs
    // from insertion order.
    treeview_sort_column2(state, 'a', false);
    ASSERT_EQ(ids(), (std::vector<std::uint64_t>{first, third, second}));
    // Every row's h is empty and so ties, yet the result is identifier order rather than the
    // preceding first, third, second.
    treeview_sort_column1(state, 'h', false);
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{first, second, third}));
    treeview_sort_column2(state, 'a', true);
    treeview_sort_column1(state, 'h', true);
    // Descending reverses the identifier order of the ties too.
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{third, second, first}));
}

// Unlike text ties, numeric ties keep the order they had before the sort (a stable sort).
TEST_F(SortingTest, NumericSortIsStableInBothDirections) {
    const auto a1 = add({{'a', "99.5"}, {'c', "x"}});
    const auto b = add({{'a', "100.0"}, {'c', "y"}});
    const auto a2 = add({{'a', "99.5"}, {'c', "z"}});
    // 99.5 before 100, which the texts' own order would not give.
    headingClicked(state, 'a');
    // Rows a1 and a2 tie at 99.5 and keep their insertion order; b (100) comes last.
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{a1, a2, b}));
    // Put the two equal scores in reverse: both directions keep that relative order.
    treeview_sort_column1(state, 'c', true);
    headingClicked(state, 'a');
    // The second click on a sorts descending: 100 comes first, then a2 before a1, as in the
    // preceding order.
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{b, a2, a1}));
    headingClicked(state, 'a');
    // Ascending again puts the tied pair in the same relative order, a2 then a1.
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{a2, a1, b}));
}

TEST_F(SortingTest, UnreadableNumberMovesNothingAndKeepsTheDirection) {
    add({{'a', "--"}, {'e', "30.0"}});
    add({{'a', "--"}, {'e', "10.0"}});
    const auto before = ids();
    for (int click = 0; click < 2; ++click) {
        // The failed read leaves the rows where they were, and the flag does not flip, so a second
        // click fails the same way.
        EXPECT_THROW(headingClicked(state, 'a'), ReadError);
        EXPECT_EQ(ids(), before);
        EXPECT_FALSE(descending('a'));
    }
    // A readable column still sorts afterwards; the first click on e is ascending: 10.0, then
    // 30.0.
    headingClicked(state, 'e');
    EXPECT_EQ(column('e'), QStringList({"10.0", "30.0"}));
}

TEST_F(SortingTest, DirectionsSurviveClearingAndEmptyTablesFlipThem) {
    headingClicked(state, 'g'); // empty table: nothing moves, the direction still flips
    EXPECT_TRUE(descending('g'));
    add({{'a', "10.0"}});
    add({{'a', "20.0"}});
    headingClicked(state, 'a');
    // Clearing the rows leaves the flags alone, so the next click on a continues from the one
    // before.
    delButton(state.tree); // as a new search does
    add({{'a', "10.0"}});
    add({{'a', "20.0"}});
    headingClicked(state, 'a');
    // The first click on a sorted ascending; after the clear, the second click sorts descending.
    EXPECT_EQ(column('a'), QStringList({"20.0", "10.0"}));
}

TEST_F(SortingTest, SelectionFollowsTheMovedRows) {
    add({{'c', "c"}});
    const auto picked = add({{'c', "a"}});
    add({{'c', "b"}});
    // Row 1 holds "a"; it is selected as a whole row.
    state.selection.select(state.tree.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    headingClicked(state, 'c');
    // Ascending moves "a" to row 0, and the selection moves with it.
    ASSERT_EQ(state.selectedRows(), std::vector<int>{0});
    EXPECT_EQ(state.tree.identifier(0), picked);
    headingClicked(state, 'c');
    // Descending moves "a" to row 2.
    ASSERT_EQ(state.selectedRows(), std::vector<int>{2});
    EXPECT_EQ(state.tree.identifier(2), picked);
}

// A proper prefix sorts first. U+FFFD sorts below U+10000 although U+10000's first UTF-16 unit (a
// high surrogate) is below 0xFFFD, which shows the comparison decodes surrogate pairs.
TEST(CompareCodePoints, PrefixFirstAndSurrogatesAboveTheBmp) {
    EXPECT_LT(compareCodePoints(u"ab", u"abc"), 0);
    EXPECT_EQ(compareCodePoints(u"abc", u"abc"), 0);
    EXPECT_GT(compareCodePoints(u"b", u"abc"), 0);
    EXPECT_LT(compareCodePoints(u"\uFFFD", u"\U00010000"), 0);
    EXPECT_LT(compareCodePoints(u"\U00010000", u"\U0010FFFF"), 0);
}

} // namespace
} // namespace vantorix
