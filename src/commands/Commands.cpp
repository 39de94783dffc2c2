/*
 * Carries out the window's scan commands. start and the folder-only commands check their request
 * first and show any refusal as a box. The runChecked functions then do the work under a
 * ScanSession: they clear the table, time the scan and write the elapsed time to the status label.
 * The command line calls the runChecked functions directly after its own checks.
 */
#include "Commands.h"

#include "Messages.h"
#include "Session.h"
#include "results/Sieve.h"
#include "scans/Measures.h"
#include "scans/ResultRows.h"
#include "scans/SpecialScans.h"

namespace vantorix {

void showRefusal(Window& window, const Refusal& refusal) {
    window.messageBox(kTitleOops, refusal.message);
    if (isEmptyPathRefusal(refusal.kind))
        window.selectTab(0);
}

void runCheckedSearch(AppState& state, const RgbaImage& soughtPreview) {
    BoundValues& v = state.values;
    Window& w = state.window;
    ScanSession session(w);
    w.setStatusText(messages::kWorking);
    delButton(state.tree);
    state.ERRORlist.clear();
    w.showPreview(Preview::Upper, soughtPreview);

    const double started = wallClock();
    // An index with no measure row runs no scan, but the status label still reports the time.
    if (const Measure* measure = measureAt(v.numberChosen))
        searchBy(state, v.var5 && measure->singleFolder ? *measure->singleFolder : measure->search);
    const double elapsed = wallClock() - started;
    w.setStatusText(endOfScanText(elapsed, session.end()));

    // The auto-filter runs only when var4_1 is set. The command line clears it and applies its own
    // limits afterwards.
    if (v.var4_1)
        sieve(state);
    if (!state.ERRORlist.isEmpty())
        w.messageBox(messages::kErrorListTitle, state.ERRORlist.join(QLatin1Char('\n')));
}

void start(AppState& state) {
    RgbaImage soughtPreview;
    if (const auto refusal = checkSearch(searchRequestOf(state.values), &soughtPreview)) {
        showRefusal(state.window, *refusal);
        return;
    }
    runCheckedSearch(state, soughtPreview);
}

void runCheckedFolderScan(AppState& state, void (*body)(AppState&)) {
    Window& w = state.window;
    ScanSession session(w);
    w.setStatusText(messages::kWorking);
    delButton(state.tree);
    const double started = wallClock();
    body(state);
    const double elapsed = wallClock() - started;
    w.setStatusText(endOfScanText(elapsed, session.end()));
}

void runFolderScan(AppState& state, void (*body)(AppState&)) {
    if (const auto refusal = checkFolderScan(folderScanRequestOf(state.values))) {
        showRefusal(state.window, *refusal);
        return;
    }
    runCheckedFolderScan(state, body);
}

void SearchBW(AppState& state) {
    runFolderScan(state, _S_BW);
}

void SearchRepeat(AppState& state) {
    runFolderScan(state, _S_Repeat);
}

} // namespace vantorix
