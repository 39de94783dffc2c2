#include "SpecialScans.h"

#include "Pipeline.h"
#include "ResultRows.h"
#include "ScanLoop.h"
#include "Search.h"
#include "image/Picture.h"
#include "measures/Colour.h"

#include <chrono>

namespace vantorix {

namespace {

double wallClock() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// What a worker hands back for one candidate.
struct Verdict {
    int width = 0;
    int height = 0;
    bool blackWhite = false;
};

} // namespace

void SearchBW(AppState& state) {
    Window& w = state.window;
    if (state.values.var2.isEmpty()) {
        w.messageBox(kTitleOops, QStringLiteral("用此功能，【文件夹】的路径请完整填写"));
        w.selectTab(0);
        return;
    }
    w.setStatusText(QStringLiteral("正在处理……"));
    delButton(state.tree);
    const double started = wallClock();
    _S_BW(state);
    w.setStatusText(elapsedText(wallClock() - started));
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
