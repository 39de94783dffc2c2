#include "SpecialScans.h"

#include "Pipeline.h"
#include "ResultRows.h"
#include "ScanLoop.h"
#include "Search.h"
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

void SearchBW(AppState& state) {
    runFolderScan(state, _S_BW);
}

void _S_BW(AppState& state) {
    const QString folder = state.values.var2;
    OrderedPipeline<Verdict> pipeline(
        treeWalkSource(folder),
        [](const Candidate& c) {
            const Picture p = Picture::open(c.path);
            return Verdict{p.width(), p.height(), Colour::BWecolor(p, kBlackWhiteBox)};
        },
        state.window);
    // Failures only reach the diagnostic output: this scan keeps no error list.
    scanLoop<Verdict>(state, pipeline, kProgressWalk, [&state](const Candidate& c, const Verdict& v) {
        if (v.blackWhite)
            treePrint(state.tree, QStringLiteral("--"),
                      RowSource{c.folderText, c.name, c.path, v.width, v.height}, QStringLiteral("黑白"));
    });
}

} // namespace vantorix
