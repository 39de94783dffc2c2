#pragma once

#include "common/AppState.h"
#include "measures/Dhash.h"

namespace vantorix {

// The five search scans, one per row of the measure table (Measures.h). Each reads var2 and
// var1 once before its loop and var3 at every comparison; rows go into the table, failed
// paths into ERRORlist.
void startSearch01(AppState& state); // difference code 7 x 6, the search folder alone
void startSearch0(AppState& state);  // difference code 51 x 50, the whole tree
void startSearch1(AppState& state);  // histogram
void startSearch2(AppState& state);  // dominant colour
void startSearch3(AppState& state);  // file names

} // namespace vantorix
