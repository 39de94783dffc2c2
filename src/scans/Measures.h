#pragma once

#include "ScanFeatures.h"
#include "common/AppState.h"

#include <functional>
#include <optional>
#include <span>

namespace vantorix {

// The sought picture as a measure sees it: its name, and its feature taken on demand (the
// name measure never opens it).
struct SoughtPicture {
    QString pathText;
    std::function<FeatureValue()> feature;
};

// Scores one candidate, from its feature and its file name, against the sought picture. Runs
// on worker threads, so it must touch no shared state.
using CandidateScore = std::function<double(const FeatureValue& candidate, const QString& name)>;

// One way a search measures likeness.
struct SearchMeasure {
    Feature feature;                    // what the feature cache keeps of a picture
    ScanFeatures::Compute (*compute)(); // that feature, at the measure's working size
    // Takes the sought picture's half of the measure once, before the loop; every score stays
    // what the two-picture measure gives.
    CandidateScore (*score)(const SoughtPicture& sought);
    bool singleFolder; // the search folder alone, else its whole tree
};

// One row of the measure choice: the window's combo box lists the rows in order, its index
// is the bound value `numberChosen`, and the command line names a row by `cliName`.
struct Measure {
    const char* cliName;
    const char* windowText; // UTF-8
    SearchMeasure search;
    // The form the no-recursion option selects; without one the option is ignored.
    std::optional<SearchMeasure> singleFolder;
};

// The rows, in the order of the window's combo box.
extern const std::span<const Measure> kMeasures;

// The row at `index`, or null when there is none.
const Measure* measureAt(int index);

// The search by `measure` over the bound values: var2 and var1 read once before the loop,
// var3 at every comparison; rows into the table, failed paths into ERRORlist.
void searchBy(AppState& state, const SearchMeasure& measure);

} // namespace vantorix
