#include "Candidates.h"
#include "ScanLoop.h"
#include "Search.h"
#include "SearchScan.h"
#include "image/Picture.h"
#include "measures/Colour.h"
#include "measures/FileName.h"
#include "measures/Histogram.h"
#include "platform/Platform.h"

namespace vantorix {

// The sought picture's half of each measure is the same for every candidate, so it is
// taken once before the loop; every score stays what the two-picture measure gives.

void startSearch1(AppState& state) {
    const QString folder = state.values.var2;
    const ScanFeatures::Compute compute = computeHistogram();
    const auto soughtHistogram = std::make_shared<const RgbHistogram>(histogramOfFeature(
        ScanFeatures(Feature::Histogram, false).get(platform::toPath(state.values.var1), compute)));
    auto features = std::make_shared<ScanFeatures>(Feature::Histogram, true);
    runSearch(
        state, treeWalkSource(folder),
        [soughtHistogram, features, compute](const Candidate& c) {
            const FeatureValue v = features->get(c.path, compute);
            const double score = 100 * compareHistograms(*soughtHistogram, histogramOfFeature(v));
            return Scored{v.width, v.height, score};
        },
        kProgressWalk, features, folder);
}

void startSearch2(AppState& state) {
    const QString folder = state.values.var2;
    const ScanFeatures::Compute compute = computeColour(kColourBox);
    const Rgb soughtColour = colourOfFeature(
        ScanFeatures(Feature::Colour200, false).get(platform::toPath(state.values.var1), compute));
    auto features = std::make_shared<ScanFeatures>(Feature::Colour200, true);
    runSearch(
        state, treeWalkSource(folder),
        [soughtColour, features, compute](const Candidate& c) {
            const FeatureValue v = features->get(c.path, compute);
            const double score = colourSimilarity(soughtColour, colourOfFeature(v));
            return Scored{v.width, v.height, score};
        },
        kProgressWalk, features, folder);
}

void startSearch3(AppState& state) {
    const QString folder = state.values.var2;
    const QString soughtStem = stemOf(baseNameOf(state.values.var1));
    auto features = std::make_shared<ScanFeatures>(Feature::Header, true);
    runSearch(
        state, treeWalkSource(folder),
        [soughtStem, features, compute = computeNothing()](const Candidate& c) {
            // Opened for its pixel size only (header); a file that is no picture fails here.
            const FeatureValue v = features->get(c.path, compute);
            const double score = 100 * characterOverlapRatio(soughtStem, stemOf(c.name));
            return Scored{v.width, v.height, score};
        },
        kProgressWalk, features, folder);
}

} // namespace vantorix
