#pragma once

#include "common/AppState.h"

namespace vantorix {

// The result filter: keeps the rows within the size, dimension and date limits.
void sieve(AppState& state);

} // namespace vantorix
