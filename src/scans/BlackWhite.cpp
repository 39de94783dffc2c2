#include "SpecialScans.h"

namespace vantorix {

void SearchBW(AppState&) {}
void _S_BW(AppState&) {}

} // namespace vantorix
