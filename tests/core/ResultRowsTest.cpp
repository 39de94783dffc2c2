/*
 * Tests how result rows get their texts. Sizes become kilobytes and timestamps become local time
 * text without the fraction. treePrint turns a score and a file into one table row, adding nothing
 * when forming fails. File facts from one examination must give the same texts as separate reads.
 */
#include "scans/ResultRows.h"
#include "platform/Platform.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace vantorix;

TEST(ResultRows, SizeTexts) {
    const struct {
        std::uintmax_t bytes;
        const char* text;
    } cases[] = {{1152, "1.12"},    {1408, "1.38"}, {102400, "100.0"}, {1000, "0.98"},
                 {102399, "100.0"}, {0, "0.0"},     {1024, "1.0"},     {1536, "1.5"}};
    for (const auto& c : cases)
        EXPECT_EQ(sizeText(c.bytes).toStdString(), c.text) << c.bytes;
}

TEST(ResultRows, TimeStampDropsTheFraction) {
    // The tests run with TZ=Asia/Shanghai (UTC+8, no daylight saving).
    EXPECT_EQ(TimeStampToTime(1588813385.999), "2020-05-07 09:03:05");
    EXPECT_EQ(TimeStampToTime(0.0), "1970-01-01 08:00:00");
}

TEST(ResultRows, TreePrintFormsAllEightTexts) {
    test::TempDir dir;
    test::writeText(dir / "cat.JPG", std::string(1408, 'x'));
    ResultTable table;
    // The score can be a number or text. The file name splits into stem and extension with case
    // kept, and 1408 bytes give "1.38".
    treePrint(table, 99.96, RowSource{"D:/pics", "cat.JPG", dir / "cat.JPG", 1920, 1080}, QString());
    treePrint(table, QStringLiteral("--"), RowSource{"D:/pics", "cat.JPG", dir / "cat.JPG", 7, 6}, "黑白");
    ASSERT_EQ(table.size(), 2);
    const auto& r = table.row(0);
    EXPECT_EQ(r.score(), "99.96");
    EXPECT_EQ(r.folder(), "D:/pics");
    EXPECT_EQ(r.stem(), "cat");
    EXPECT_EQ(r.extension(), ".JPG");
    EXPECT_EQ(r.sizeKb(), "1.38");
    EXPECT_EQ(r.dimensions(), "1920*1080");
    EXPECT_EQ(r.time(), TimeStampToTime(platform::fileTimeStamp(dir / "cat.JPG")));
    EXPECT_EQ(r.time().size(), 19);
    EXPECT_EQ(r.remark(), "");
    EXPECT_EQ(table.row(1).score(), "--");
    EXPECT_EQ(table.row(1).remark(), "黑白");
    // Identifiers increase in the order rows are added.
    EXPECT_LT(table.identifier(0), table.identifier(1));
}

TEST(ResultRows, AFailureWhileFormingAddsNothing) {
    test::TempDir dir;
    ResultTable table;
    // The file does not exist, so forming the row throws and the table gets no partial row.
    EXPECT_ANY_THROW(treePrint(table, 1.0, RowSource{"x", "gone.jpg", dir / "gone.jpg", 1, 1}, QString()));
    EXPECT_EQ(table.size(), 0);
}

namespace vantorix {
namespace {

// One examination gives what the separate reads give: the identity the cache keys by, and
// the row's size and time texts.
TEST(ResultRows, FactsFromOneExaminationMatchTheSeparateReads) {
    test::TempDir dir;
    test::writeText(dir / "cat.JPG", std::string(1408, 'x'));
    const std::optional<platform::FileFacts> facts = platform::fileFacts(dir / "cat.JPG");
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->identity, platform::fileIdentity(dir / "cat.JPG"));
    EXPECT_EQ(facts->timeStamp, platform::fileTimeStamp(dir / "cat.JPG"));
    RowSource source{"D:/pics", "cat.JPG", dir / "cat.JPG", 3, 2};
    const ResultRow read = formRow("1", source, QString());
    // source now points at facts, which must outlive the call. The texts must match the ones from
    // the separate reads.
    source.facts = &*facts;
    const ResultRow given = formRow("1", source, QString());
    EXPECT_EQ(given.texts, read.texts);
    // A missing file and a folder both give no facts.
    EXPECT_FALSE(platform::fileFacts(dir / "gone.jpg"));
    EXPECT_FALSE(platform::fileFacts(dir.path()));
}

} // namespace
} // namespace vantorix
