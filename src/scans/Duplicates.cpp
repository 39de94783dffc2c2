#include "SpecialScans.h"

namespace vantorix {

void SearchRepeat(AppState&) {}
void _S_Repeat(AppState&) {}

} // namespace vantorix
