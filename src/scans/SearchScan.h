#pragma once

#include "Pipeline.h"
#include "ScanFeatures.h"
#include "common/AppState.h"

#include <functional>

namespace vantorix {

// What a worker hands back for one candidate of a search.
struct Scored {
    int width = 0;
    int height = 0;
    double score = 0;
};
// Opens and measures one candidate; runs on a worker thread, so it must touch no shared state.
using Scorer = std::function<Scored(const Candidate&)>;

// The scan loop of the search command: progress, events, the threshold read at every
// comparison, a row for each score that reaches it, failed paths into ERRORlist. A whole-tree
// walk of `walkedFolder` that ends complete tells `features` so (pass null for a listing).
void runSearch(AppState& state, CandidateSource source, Scorer scorer, const QString& progressPrefix,
               const std::shared_ptr<ScanFeatures>& features, const QString& walkedFolder);

} // namespace vantorix
