#include "SpecialScans.h"

#include "Pipeline.h"
#include "ResultRows.h"
#include "ScanFeatures.h"
#include "ScanLoop.h"
#include "image/Picture.h"
#include "measures/Colour.h"

namespace vantorix {

namespace {

// What a worker hands back for one candidate.
struct Verdict {
    int width = 0;
    int height = 0;
    bool blackWhite = false;
};

} // namespace

void _S_BW(AppState& state) {
    const QString folder = state.values.var2;
    auto features = std::make_shared<ScanFeatures>(Feature::Colour100, true);
    OrderedPipeline<Verdict> pipeline(
        treeWalkSource(folder),
        [features, compute = computeColour(kBlackWhiteBox)](const Candidate& c) {
            // The black-and-white test is whether the dominant colour in the 100 x 100 box is a grey.
            const FeatureValue v = features->get(c.path, compute);
            return Verdict{v.width, v.height, isGrey(colourOfFeature(v))};
        },
        state.window);
    // Failures only reach the diagnostic output: this scan keeps no error list.
    scanLoop<Verdict>(state, pipeline, kProgressWalk, [&state](const Candidate& c, const Verdict& v) {
        if (v.blackWhite)
            treePrint(state.tree, QStringLiteral("--"),
                      RowSource{c.folderText, c.name, c.path, v.width, v.height}, QStringLiteral("黑白"));
    });
    if (pipeline.finished())
        features->walkCompleted(folder);
}

} // namespace vantorix
