/*
 * Runs one of seven scan commands against a recording FakeWindow and gathers what it leaves.
 * runScan fills AppState values from a ScanCase, captures diagnostics only during the command,
 * then copies table rows, errors, progress history and message boxes into an Outcome.
 * expectSameOutcome compares two such outcomes field by field.
 */
#include "ScanOutcome.h"

#include "Fixtures.h"
#include "commands/Commands.h"
#include "scans/Search.h"
#include "scans/SpecialScans.h"

#include <gtest/gtest.h>

namespace vantorix::test {

// The first five cases share the start command and differ only by numberChosen and the
// single-folder flag; BlackWhite and Repeat call their own commands.
const ScanCase kScans[7] = {
    {"SingleFolderCode", 0, true, start}, {"TreeCode", 0, false, start}, {"Histogram", 1, false, start},
    {"Colour", 2, false, start},          {"FileName", 3, false, start}, {"BlackWhite", 0, false, SearchBW},
    {"Repeat", 0, false, SearchRepeat},
};

Outcome runScan(const ScanCase& scan, const QString& sought, const QString& folder) {
    FakeWindow window;
    AppState state(window);
    state.values.var1 = sought;
    state.values.var2 = folder;
    state.values.var3 = "0"; // every score is listed
    state.values.numberChosen = scan.choice;
    state.values.var5 = scan.single;
    // Created before the command so every line it emits is caught, and still alive when read
    // below.
    DiagnosticCapture diagnostics;
    scan.command(state);

    Outcome out;
    for (int r = 0; r < state.tree.size(); ++r)
        out.rows.push_back(state.tree.row(r));
    out.errors = state.ERRORlist;
    out.diagnostics = diagnostics.lines;
    out.progress = window.progressHistory;
    for (const auto& box : window.boxes)
        out.boxes << box.title + '|' + box.message;
    return out;
}

void expectSameOutcome(const Outcome& a, const Outcome& b) {
    // ASSERT stops here on unequal sizes, so the loop never indexes past the shorter list.
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
        EXPECT_EQ(a.rows[r].texts, b.rows[r].texts) << r;
        EXPECT_EQ(a.rows[r].file, b.rows[r].file) << r;
    }
    EXPECT_EQ(a.errors, b.errors);
    EXPECT_EQ(a.diagnostics, b.diagnostics);
    EXPECT_EQ(a.progress, b.progress);
    EXPECT_EQ(a.boxes, b.boxes);
}

} // namespace vantorix::test
