#pragma once

#include "common/AppState.h"

namespace vantorix {

// The black-and-white scan: its command and its body.
void SearchBW(AppState& state);
void _S_BW(AppState& state);

// The duplicate-group scan: its command and its body.
void SearchRepeat(AppState& state);
void _S_Repeat(AppState& state);

} // namespace vantorix
