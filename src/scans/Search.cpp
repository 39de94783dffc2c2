/*
 * Runs a search. searchBy turns a measure into a scorer for each candidate and a candidate source,
 * and runSearch drives them through the ordered pipeline and the shared scan loop, adding a row
 * for each score at or above the threshold.
 */
#include "Search.h"

#include "Candidates.h"
#include "Measures.h"
#include "ResultRows.h"
#include "ScanLoop.h"
#include "SearchScan.h"
#include "common/Text.h"
#include "platform/Platform.h"

namespace vantorix {

void runSearch(AppState& state, CandidateSource source, Scorer scorer, const QString& progressPrefix,
               const std::shared_ptr<ScanFeatures>& features, const QString& walkedFolder) {
    OrderedPipeline<Scored> pipeline(std::move(source), std::move(scorer), state.window);
    scanLoop<Scored>(
        state, pipeline, progressPrefix,
        [&state](const Candidate& c, const Scored& r) {
            // The threshold is read afresh at every comparison: moving the slider mid-scan counts.
            const long long threshold = wholeNumberOrThrow(state.values.var3);
            // The unrounded score is compared and the rounded one is shown, so 84.996 is refused
            // at threshold 85 though it would show as 85.0.
            if (r.score >= double(threshold))
                treePrint(state.tree, roundHalfEven(r.score, 2),
                          RowSource{c.folderText, c.name, c.path, r.width, r.height}, QString());
        },
        [&state](const Candidate& c) { state.ERRORlist.append(c.pathText); });
    // Pruning follows only a complete walk; a scan that was stopped or whose window closed leaves
    // the cache entries alone.
    if (features && pipeline.finished())
        features->walkCompleted(walkedFolder);
}

void searchBy(AppState& state, const SearchMeasure& measure) {
    const QString folder = state.values.var2;
    const ScanFeatures::Compute compute = measure.compute();
    const QString soughtText = state.values.var1;
    const SoughtPicture sought{
        soughtText,
        [&] { return ScanFeatures(measure.feature, false).get(platform::toPath(soughtText), compute); }};
    CandidateScore score = measure.score(sought);
    CandidateSource source =
        measure.singleFolder ? listSource(listSingleFolder(folder)) : treeWalkSource(folder);
    // Files are noted only for a tree walk, the one case whose completion prunes.
    auto features = std::make_shared<ScanFeatures>(measure.feature, !measure.singleFolder);
    runSearch(
        state, std::move(source),
        [score = std::move(score), features, compute](const Candidate& c) {
            const FeatureValue v = features->get(c.path, compute);
            return Scored{v.width, v.height, score(v, c.name)};
        },
        measure.singleFolder ? kProgressSingle : kProgressWalk, measure.singleFolder ? nullptr : features,
        folder);
}

} // namespace vantorix
