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
    const Picture sought = Picture::open(platform::toPath(state.values.var1));
    const RgbHistogram soughtHistogram = histogramOf(sought, kHistogramSize);
    runSearch(
        state, treeWalkSource(folder),
        [soughtHistogram](const Candidate& c) {
            const Picture p = Picture::open(c.path);
            const double score = 100 * compareHistograms(soughtHistogram, histogramOf(p, kHistogramSize));
            return Scored{p.width(), p.height(), score};
        },
        kProgressWalk);
}

void startSearch2(AppState& state) {
    const QString folder = state.values.var2;
    const Picture sought = Picture::open(platform::toPath(state.values.var1));
    const Rgb soughtColour = Colour::get_dominant_color(sought, kColourBox);
    runSearch(
        state, treeWalkSource(folder),
        [soughtColour](const Candidate& c) {
            const Picture p = Picture::open(c.path);
            const double score = colourSimilarity(soughtColour, Colour::get_dominant_color(p, kColourBox));
            return Scored{p.width(), p.height(), score};
        },
        kProgressWalk);
}

void startSearch3(AppState& state) {
    const QString folder = state.values.var2;
    const QString soughtStem = stemOf(baseNameOf(state.values.var1));
    runSearch(
        state, treeWalkSource(folder),
        [soughtStem](const Candidate& c) {
            // Opened for its pixel size only (header); a file that is no picture fails here.
            const Picture p = Picture::open(c.path);
            const double score = 100 * characterOverlapRatio(soughtStem, stemOf(c.name));
            return Scored{p.width(), p.height(), score};
        },
        kProgressWalk);
}

} // namespace vantorix
