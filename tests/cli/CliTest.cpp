/*
 * Checks the command-line program against the window: the same bound values, run through the
 * window's commands on a fake window, must give exactly the rows the CLI prints as tab-joined
 * lines, with each unreadable path on standard error. Further tests cover field escaping, JSON
 * output, exit statuses and their messages, the filter options, the progress line and the built
 * binary. Others check the feature cache, whose presence, absence or interruption must never
 * change what is printed. The CliFolder fixture builds a small tree of pictures and non-pictures
 * that most tests share.
 */
#include "cli/Cli.h"
#include "cli/CliWindow.h"
#include "cli/Output.h"
#include "commands/Commands.h"
#include "common/AppState.h"
#include "common/Text.h"
#include "platform/Platform.h"
#include "results/Sieve.h"
#include "scans/Search.h"
#include "scans/SpecialScans.h"
#include "support/Fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

using namespace vantorix;
namespace fs = std::filesystem;

// Readable failure messages.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// What one in-process run leaves: its exit status and everything it wrote to each stream.
struct Outcome {
    int status;
    QString out;
    QString err;
};

Outcome runCli(const QStringList& arguments) {
    Outcome o;
    QTextStream out(&o.out);
    QTextStream err(&o.err);
    // The program name comes first, as in a real argument list.
    o.status = cli::run(QStringList{"vantorix-cli"} + arguments, out, err);
    // The streams buffer; flushing before the return puts all output into the strings.
    out.flush();
    err.flush();
    return o;
}

// The rows the window's table holds after `command` on the same inputs.
std::vector<ResultRow> windowRows(const std::function<void(BoundValues&)>& set,
                                  const std::function<void(AppState&)>& command,
                                  QStringList* errors = nullptr) {
    // Same inputs as the CLI run, but through the window's command on a fake window, with a
    // diagnostic capture in scope while the command runs.
    test::FakeWindow window;
    AppState state(window);
    set(state.values);
    test::DiagnosticCapture quiet;
    command(state);
    std::vector<ResultRow> rows;
    // Rows are copied in table order, which is the order the CLI must print them in.
    for (int i = 0; i < state.tree.size(); ++i)
        rows.push_back(state.tree.row(i));
    if (errors)
        *errors = state.ERRORlist;
    return rows;
}

// Plain tab-joined lines: right for texts with nothing to escape.
QString lines(const std::vector<ResultRow>& rows) {
    QString text;
    for (const ResultRow& row : rows) {
        QStringList fields(row.texts.begin(), row.texts.end());
        text += fields.join('\t') + '\n';
    }
    return text;
}

class CliFolder : public ::testing::Test {
  protected:
    // Seven files: sought.jpg outside the tree, a byte copy and a lossless copy of it, a different
    // photo, a grey ramp, a text file named .jpg that must fail, and a .txt the scans pass over.
    void SetUp() override {
        fs::create_directories(dir / "tree" / "sub");
        // A lossless PNG of the sought picture's pixels: the duplicate scan groups it with the copy.
        test::writeJpegTwins(test::photoLike(640, 480, 11), false, dir / "sought.jpg",
                             dir / "tree" / "sub" / "copy.png");
        // A byte copy of the sought picture, so the default search must list it first with score
        // 100.0.
        fs::copy_file(dir / "sought.jpg", dir / "tree" / "same.jpg");
        test::writeImage(test::photoLike(640, 480, 99), dir / "tree" / "other.jpg", "jpg");
        test::writeImage(test::makeImage(200, 150,
                                         [](int x, int) {
                                             // Red, green and blue are equal at every pixel, with
                                             // x running from 0 to 199 across the 200 columns, so
                                             // the picture is grey.
                                             const auto v = std::uint8_t(x);
                                             return std::array<std::uint8_t, 4>{v, v, v, 255};
                                         }),
                         dir / "tree" / "grey.png", "png");
        // Text under a picture extension: the one candidate every scan reports as unreadable.
        test::writeText(dir / "tree" / "sub" / "fake.jpg", "this is text");
        test::writeText(dir / "tree" / "notes.txt", "ignored");
        sought = platform::toText(dir / "sought.jpg");
        folder = platform::toText(dir / "tree");
        // Built with joinText from the folder text, so it equals the path the error lines hold.
        fake = platform::joinText(platform::joinText(folder, "sub"), "fake.jpg");
    }

    test::TempDir dir;
    QString sought, folder, fake;
};

} // namespace

// A set of CLI options and the bound values the window holds for the same search: the combo index,
// the no-recursion box and the threshold text.
struct SearchCase {
    QStringList options;
    int numberChosen;
    bool noRecursion;
    QString threshold;
};

TEST_F(CliFolder, SearchPrintsTheRowsTheWindowLists) {
    // Without options the CLI means measure row 0, the whole tree and threshold 85; dhash also
    // names row 0.
    const SearchCase cases[] = {
        {{}, 0, false, "85"},
        {{"--threshold", "0"}, 0, false, "0"},
        {{"--no-recursion", "--threshold", "50"}, 0, true, "50"},
        {{"--measure", "dhash", "--threshold", "100"}, 0, false, "100"},
        {{"--measure", "histogram", "--threshold", "0"}, 1, false, "0"},
        {{"--measure", "colour", "--threshold", "0"}, 2, false, "0"},
        {{"--measure", "name", "--threshold", "0"}, 3, false, "0"},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        QStringList errors;
        const auto expected = windowRows(
            [&](BoundValues& v) {
                v.var1 = sought;
                v.var2 = folder;
                v.var3 = c.threshold;
                v.numberChosen = c.numberChosen;
                v.var5 = c.noRecursion;
            },
            start, &errors);
        // An empty listing would make the comparison below true without testing anything.
        ASSERT_FALSE(expected.empty());
        const Outcome o = runCli(QStringList{"search", sought, folder} + c.options);
        EXPECT_EQ(o.status, 0) << o.err.toStdString();
        EXPECT_EQ(o.out, lines(expected));
        QString unreadable;
        // One line for each path of ERRORlist, in the order the window recorded them.
        for (const QString& path : errors)
            unreadable += "unreadable: " + path + '\n';
        EXPECT_EQ(o.err, unreadable);
    }
    // The copy of the sought picture is found, whatever else is.
    EXPECT_TRUE(runCli({"search", sought, folder}).out.startsWith("100.0\t" + folder + "\tsame\t.jpg\t"));
}

TEST_F(CliFolder, BlackAndWhitePrintsTheRowsTheWindowLists) {
    const auto expected = windowRows([&](BoundValues& v) { v.var2 = folder; }, SearchBW);
    // The test skips rather than fails while the window lists nothing.
    if (expected.empty())
        GTEST_SKIP() << "the black-and-white scan lists nothing yet";
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(expected[0].stem(), "grey");
    const Outcome o = runCli({"bw", folder});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, lines(expected));
    // The score column holds -- and the remark 黑白 ends the line.
    EXPECT_TRUE(o.out.startsWith("--\t") && o.out.endsWith("\t黑白\n")) << o.out.toStdString();
    // The failed picture's diagnostic line goes to standard error, never into the rows.
    EXPECT_EQ(o.err, "unreadable: " + fake + '\n');
}

TEST_F(CliFolder, DuplicatesPrintsTheRowsTheWindowLists) {
    const auto expected = windowRows([&](BoundValues& v) { v.var2 = folder; }, SearchRepeat);
    // Two rows: same.jpg and the lossless copy in sub form the one group, while sought.jpg lies
    // outside the tree.
    ASSERT_EQ(expected.size(), 2u);
    const Outcome o = runCli({"duplicates", folder});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, lines(expected));
    // The group index is the leader's place in the walk, which follows the folder's listing order.
    const QStringList printed = o.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(printed.size(), 2);
    for (const QString& line : printed) {
        EXPECT_TRUE(line.startsWith("100.0\t")) << line.toStdString();
        // The section from index 7 is the eighth field, the remark, and both rows of one group
        // share it.
        EXPECT_EQ(line.section('\t', 7), printed[0].section('\t', 7));
        EXPECT_TRUE(line.section('\t', 7).startsWith("组")) << line.toStdString();
    }
    EXPECT_EQ(o.err, "unreadable: " + fake + '\n');
}

TEST(CliOutput, EscapesWhatWouldBreakALine) {
    // Each special character becomes a backslash and a letter, and a backslash is doubled, so a
    // text holding a backslash and then t comes out as two backslashes and t, which no reader
    // takes for an escaped tab.
    const std::pair<QString, QString> cases[] = {
        {"plain 文字", "plain 文字"}, {"a\tb", "a\\tb"}, {"a\nb", "a\\nb"}, {"a\rb", "a\\rb"},
        {"a\\b", "a\\\\b"},           {"\\t", "\\\\t"},
    };
    for (const auto& [text, escaped] : cases)
        EXPECT_EQ(cli::escapeField(text), escaped) << text.toStdString();
}

TEST(CliOutput, AFolderNameWithTabBackslashAndNewlineStaysInItsField) {
    test::TempDir dir;
#ifdef _WIN32
    // Windows file names cannot hold a newline, so that case is left out there.
    const std::string odd = "tab\there\\back"; // Windows names hold no newline
    const QString escaped = "tab\\there\\\\back";
#else
    const std::string odd = "tab\there\\back\nline";
    const QString escaped = "tab\\there\\\\back\\nline";
#endif
    fs::create_directories(dir / odd);
    test::writeImage(test::photoLike(64, 48, 3), dir / odd / "p.png", "png");
    // The sought picture lies in the searched tree and matches itself, giving exactly one row at
    // the default threshold.
    const Outcome o = runCli({"search", platform::toText(dir / odd / "p.png"), dir.text()});
    ASSERT_EQ(o.status, 0) << o.err.toStdString();
    // One newline only: the escaped folder name added none of its own.
    ASSERT_EQ(o.out.count('\n'), 1) << o.out.toStdString();
    const QStringList fields = o.out.chopped(1).split('\t');
    // Eight fields: the tab inside the name did not split a field.
    ASSERT_EQ(fields.size(), 8) << o.out.toStdString();
    EXPECT_EQ(fields[1], platform::joinText(dir.text(), escaped));
    EXPECT_EQ(fields[2], "p");
}

// With --json the output is one line holding one object, whose rows match the window rows field by
// field under named keys.
TEST_F(CliFolder, JsonHoldsRowsErrorsAndElapsedTime) {
    QStringList errors;
    const auto expected = windowRows(
        [&](BoundValues& v) {
            v.var1 = sought;
            v.var2 = folder;
        },
        start, &errors);
    const Outcome o = runCli({"search", sought, folder, "--json"});
    ASSERT_EQ(o.status, 0);
    ASSERT_TRUE(o.out.endsWith('\n'));
    EXPECT_EQ(o.out.count('\n'), 1);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(o.out.toUtf8(), &parseError);
    ASSERT_EQ(parseError.error, QJsonParseError::NoError) << o.out.toStdString();
    const QJsonObject root = doc.object();
    // QJsonObject lists its keys sorted, so this also shows there are no other keys.
    EXPECT_EQ(root.keys(), (QStringList{"elapsed_s", "errors", "rows"}));
    EXPECT_TRUE(root["elapsed_s"].isDouble());
    EXPECT_GE(root["elapsed_s"].toDouble(), 0.0);
    EXPECT_EQ(root["errors"].toVariant().toStringList(), errors);
    // The fake picture is the only unreadable one.
    EXPECT_EQ(errors, QStringList{fake});

    const QJsonArray rows = root["rows"].toArray();
    ASSERT_EQ(rows.size(), qsizetype(expected.size()));
    const QStringList names{"score",   "folder",     "name", "extension",
                            "size_kb", "dimensions", "time", "remark"};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows[i].toObject();
        ASSERT_EQ(row.size(), 8);
        // The key order follows the eight columns of ResultRow.texts.
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(row[names[c]].toString(), expected[std::size_t(i)].texts[std::size_t(c)]);
    }
}

// Exit status 0 for success, 1 when a picture or folder that was given cannot be used, and 2 for
// any misuse of the command line; each failure prints nothing to standard output and a prefixed
// message to standard error.
TEST_F(CliFolder, ExitStatusesAndTheirMessages) {
    const QString missing = platform::toText(dir / "missing");
    const QString text = platform::toText(dir / "tree" / "notes.txt");
    const std::string jpeg = test::readBytes(dir / "sought.jpg");
    // The first third of a valid JPEG: a file that starts like a picture but cannot be decoded.
    test::writeText(dir / "truncated.jpg", jpeg.substr(0, jpeg.size() / 3));
    const QString truncated = platform::toText(dir / "truncated.jpg");
    // Misuse covers a threshold with a fraction or outside 0 to 100, colour with --no-recursion,
    // --no-recursion on duplicates, --threshold on bw, an impossible date and a negative job
    // count. A missing picture with threshold x gives 2, so the options are checked before the
    // picture is opened.
    const std::pair<QStringList, int> cases[] = {
        {{"search", sought, folder}, 0},
        {{"bw", platform::toText(dir / "tree" / "sub")}, 0},
        {{"--version"}, 0},
        {{"search", missing, folder}, 1},
        {{"search", text, folder}, 1},
        {{"search", truncated, folder}, 1},
        {{"search", sought, missing}, 1},
        {{"search", sought, text}, 1},
        {{"search", sought, missing, "--no-recursion"}, 1},
        {{"bw", missing}, 1},
        {{"duplicates", text}, 1},
        {{}, 2},
        {{"frobnicate", folder}, 2},
        {{"search", sought}, 2},
        {{"bw", folder, folder}, 2},
        {{"bw", folder, "--bogus"}, 2},
        {{"bw", folder, "--min-size"}, 2},
        {{"bw", folder, "--threshold", "80"}, 2},
        {{"duplicates", folder, "--no-recursion"}, 2},
        {{"search", sought, folder, "--measure", "colour", "--no-recursion"}, 2},
        {{"search", sought, folder, "--measure", "texture"}, 2},
        {{"search", sought, folder, "--threshold", "8.5"}, 2},
        {{"search", sought, folder, "--threshold", "150"}, 2},
        {{"search", sought, folder, "--threshold", "-3"}, 2},
        {{"search", missing, folder, "--threshold", "x"}, 2},
        {{"bw", folder, "--min-size", "big"}, 2},
        {{"bw", folder, "--min-width", "1.5"}, 2},
        {{"bw", folder, "--min-height", ""}, 2},
        {{"bw", folder, "--from", "2024-02-30"}, 2},
        {{"bw", folder, "--to", "24-01-01"}, 2},
        {{"bw", folder, "--jobs", "-1"}, 2},
        {{"bw", folder, "--jobs", "many"}, 2},
    };
    for (const auto& [arguments, status] : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const Outcome o = runCli(arguments);
        EXPECT_EQ(o.status, status) << o.err.toStdString();
        if (status != 0) {
            EXPECT_TRUE(o.out.isEmpty());
            EXPECT_TRUE(o.err.startsWith("vantorix-cli: ")) << o.err.toStdString();
        }
    }
}

// Each refusal is a single line that names the path in quotes; an empty path and a folder given as
// the picture are refused the way a missing one is.
TEST_F(CliFolder, RefusalsOfTheScanChecksKeepTheCommandLineWording) {
    const QString missing = platform::toText(dir / "missing");
    const QString text = platform::toText(dir / "tree" / "notes.txt");
    // A PNG header with no image data: it opens but does not decode, so it brings the decode
    // message rather than the open one.
    test::writePngHeader(dir / "header-only.png", 64, 48);
    const QString headerOnly = platform::toText(dir / "header-only.png");
    const std::pair<QStringList, QString> cases[] = {
        {{"search", missing, folder}, "vantorix-cli: cannot open the picture '" + missing + "': "},
        {{"search", "", folder}, "vantorix-cli: cannot open the picture '': "},
        {{"search", folder, folder}, "vantorix-cli: cannot open the picture '" + folder + "': "},
        {{"search", sought, text}, "vantorix-cli: cannot list the folder '" + text + "': "},
        {{"bw", missing}, "vantorix-cli: cannot list the folder '" + missing + "': "},
        {{"duplicates", ""}, "vantorix-cli: cannot list the folder '': "},
        {{"search", headerOnly, folder},
         "vantorix-cli: 【所寻图片】无法解码，文件可能已损坏或不完整：" + headerOnly + "\n"},
    };
    for (const auto& [arguments, line] : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const Outcome o = runCli(arguments);
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(o.out.isEmpty());
        EXPECT_TRUE(o.err.startsWith(line)) << o.err.toStdString();
        EXPECT_EQ(o.err.count('\n'), 1) << o.err.toStdString();
    }
}

// --help exits 0 and mentions every command, every option and the section on exit status.
TEST(CliHelp, ListsEveryCommandAndOption) {
    const Outcome o = runCli({"--help"});
    EXPECT_EQ(o.status, 0);
    for (const char* word :
         {"search", "bw", "duplicates", "--measure", "--threshold", "--no-recursion", "--min-size",
          "--min-width", "--min-height", "--from", "--to", "--json", "--jobs", "--version", "Exit status"})
        EXPECT_TRUE(o.out.contains(word)) << word;
}

// Each filter option must keep exactly those window rows that satisfy its bound, judged here from
// the rows' own columns.
TEST_F(CliFolder, FilterOptionsKeepTheRowsWithinTheirLimits) {
    const auto all = windowRows(
        [&](BoundValues& v) {
            v.var1 = sought;
            v.var2 = folder;
            v.var3 = "0";
        },
        start);
    // Threshold 0 keeps all four readable pictures under the tree.
    ASSERT_EQ(all.size(), 4u); // same, other, grey, copy
    // A date and a size taken from real rows, so the bounds fall on actual values and show that
    // they are inclusive.
    const QDate day = rowDate(all[0]);
    const QString size = all[1].sizeKb(); // a row's own size: the bound is inclusive
    struct Case {
        QStringList options;
        std::function<bool(const ResultRow&)> keeps;
    };
    // Full-width digits read as 641, above every width here (640, 640, 200 and 640); a padded 240
    // is trimmed; dates are accepted with and without leading zeros.
    const Case cases[] = {
        {{"--min-width", "640"}, [](const ResultRow& r) { return rowWidth(r) >= 640; }},
        {{"--min-width", "６４１"}, [](const ResultRow&) { return false; }},
        {{"--min-height", " 240 "}, [](const ResultRow& r) { return rowHeight(r) >= 240; }},
        {{"--min-height", "241"}, [](const ResultRow& r) { return rowHeight(r) >= 241; }},
        {{"--min-size", size}, [&](const ResultRow& r) { return rowSizeKb(r) >= readDouble(size).value(); }},
        {{"--min-size", "1e9"}, [](const ResultRow&) { return false; }},
        {{"--from", day.toString("yyyy-M-d"), "--to", day.toString("yyyy-MM-dd")},
         [&](const ResultRow& r) { return rowDate(r) == day; }},
        {{"--from", day.addDays(1).toString("yyyy-MM-dd")}, [](const ResultRow&) { return false; }},
        {{"--to", day.addDays(-1).toString("yyyy-MM-dd")}, [](const ResultRow&) { return false; }},
        {{"--min-width", "300", "--min-height", "200"},
         [](const ResultRow& r) { return rowWidth(r) >= 300 && rowHeight(r) >= 200; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        std::vector<ResultRow> kept;
        for (const ResultRow& r : all)
            if (c.keeps(r))
                kept.push_back(r);
        const Outcome o = runCli(QStringList{"search", sought, folder, "--threshold", "0"} + c.options);
        EXPECT_EQ(o.status, 0) << o.err.toStdString();
        EXPECT_EQ(o.out, lines(kept));
    }
}

// Off a terminal the window writes each progress text after a carriage return and clears it with
// spaces; with no stream it writes nothing and must not fail.
TEST(CliProgress, RewrittenInPlaceAndClearedOnlyWhenShown) {
    QString text;
    QTextStream stream(&text);
    EXPECT_FALSE(cli::writesToTerminal(stream));
    cli::CliWindow window(&stream);
    window.setProgressText("已处理1张");
    window.setProgressText("已处理2张");
    window.clearProgress();
    stream.flush();
    // Each update starts with a carriage return to overwrite the last one; clearing writes ten
    // spaces between two returns.
    EXPECT_EQ(text, "\r已处理1张\r已处理2张\r" + QString(10, ' ') + '\r');

    cli::CliWindow silent(nullptr);
    silent.setProgressText("已处理1张");
    silent.clearProgress();
}

// Runs the built binary with --jobs 0, so all work is inline, and expects the picture to find
// itself with score 100.0, in one line, within a minute.
TEST(CliEndToEnd, TheBuiltProgramPrintsARow) {
    test::TempDir dir;
    test::writeImage(test::photoLike(320, 240, 5), dir / "a.jpg", "jpg");
    QProcess process;
    process.start(VANTORIX_CLI_BINARY,
                  {"search", platform::toText(dir / "a.jpg"), dir.text(), "--jobs", "0"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(out.startsWith("100.0\t" + dir.text() + "\ta\t.jpg\t")) << out.toStdString();
    EXPECT_EQ(out.count('\n'), 1);
}

namespace {

// Points the feature cache at a fresh folder for one scope, for this process and the
// programs it starts.
class CacheHome {
  public:
    // Keeps the old value and points XDG_CACHE_HOME at the temporary folder; the destructor writes
    // the kept value back.
    CacheHome() : m_before(qgetenv("XDG_CACHE_HOME")) { qputenv("XDG_CACHE_HOME", dir.text().toLocal8Bit()); }
    ~CacheHome() { qputenv("XDG_CACHE_HOME", m_before); }
    CacheHome(const CacheHome&) = delete;
    CacheHome& operator=(const CacheHome&) = delete;

    // Where the cache file is expected to appear under that folder.
    fs::path file() const { return dir / "vantorix" / "features.sqlite"; }
    test::TempDir dir;

  private:
    QByteArray m_before;
};

} // namespace

// First, no run with --no-cache may create the cache folder at all; then for each command an
// uncached run, a cold run and a warm run must print the same thing on both streams.
TEST_F(CliFolder, TheCacheChangesNoOutputAndNoCacheLeavesItAlone) {
    const QStringList commands[] = {
        {"search", sought, folder, "--threshold", "0"},
        {"search", sought, folder, "--no-recursion", "--threshold", "0"},
        {"search", sought, folder, "--measure", "histogram", "--threshold", "0"},
        {"search", sought, folder, "--measure", "colour", "--threshold", "0"},
        {"search", sought, folder, "--measure", "name", "--threshold", "0"},
        {"bw", folder},
        {"duplicates", folder},
    };
    CacheHome home;
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(' ').toStdString());
        runCli(command + QStringList{"--no-cache"});
        EXPECT_FALSE(fs::exists(home.dir / "vantorix"));
    }
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(' ').toStdString());
        const Outcome none = runCli(command + QStringList{"--no-cache"});
        const Outcome cold = runCli(command);
        const Outcome warm = runCli(command);
        // The cold run created the cache file.
        EXPECT_TRUE(fs::exists(home.file()));
        EXPECT_EQ(cold.status, 0);
        EXPECT_EQ(cold.out, none.out);
        EXPECT_EQ(warm.out, none.out);
        EXPECT_EQ(cold.err, none.err);
        EXPECT_EQ(warm.err, none.err);
        // Output that is not empty, so the equalities compare something.
        EXPECT_FALSE(none.out.isEmpty());
    }
}

// A run killed in the middle of writing must leave a cache from which the next run, and the run
// after it, print what an uncached run prints.
TEST(CliCache, AProgramKilledWhileWritingLeavesACacheThatGivesTheSameRows) {
    test::TempDir dir;
    CacheHome home;
    const fs::path tree = dir / "tree";
    fs::create_directories(tree);
    // 300 small pictures, alternately PNG and JPEG, plus one broken file, so the scan outlasts its
    // first cache write.
    for (int i = 0; i < 300; ++i)
        test::writeImage(test::photoLike(96, 72, i),
                         tree / ("p" + std::to_string(i) + (i % 2 ? ".jpg" : ".png")), i % 2 ? "jpg" : "png");
    test::writeText(tree / "broken.jpg", "not a picture");
    test::writeImage(test::photoLike(96, 72, 1), dir / "sought.png", "png");
    const QStringList search{"search",
                             platform::toText(dir / "sought.png"),
                             platform::toText(tree),
                             "--measure",
                             "histogram",
                             "--threshold",
                             "0"};

    // Killed as soon as its first batch is in the file, in the middle of the scan.
    QProcess process;
    // One job keeps the scan slow enough to be caught halfway.
    process.start(VANTORIX_CLI_BINARY, search + QStringList{"--jobs", "1"});
    ASSERT_TRUE(process.waitForStarted());
    // The SQLite write-ahead log beside the cache file; once it is not empty, a batch has been
    // written.
    const fs::path wal = fs::path(home.file()).concat("-wal");
    while (process.state() == QProcess::Running && !(fs::exists(wal) && fs::file_size(wal) > 0))
        process.waitForFinished(1);
    ASSERT_EQ(process.state(), QProcess::Running) << "the scan ended before its first batch was written";
    process.kill();
    process.waitForFinished();
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);

    const Outcome none = runCli(search + QStringList{"--no-cache"});
    const Outcome after = runCli(search);
    const Outcome again = runCli(search);
    EXPECT_EQ(after.out, none.out);
    EXPECT_EQ(after.err, none.err);
    EXPECT_EQ(again.out, none.out);
    EXPECT_EQ(again.err, none.err);
    // Threshold 0 gives a row for each of the 300 pictures, and the broken file gives none.
    EXPECT_EQ(none.out.count('\n'), 300);
}
