#pragma once

#include "common/AppState.h"

namespace vantorix {

// The bodies of the folder-only scans, run in the frame of their commands (SearchBW and
// SearchRepeat): the black-and-white scan and the duplicate-group scan.
void _S_BW(AppState& state);
void _S_Repeat(AppState& state);

} // namespace vantorix
