#include "Search.h"

namespace vantorix {

void startSearch1(AppState&) {}
void startSearch2(AppState&) {}
void startSearch3(AppState&) {}

} // namespace vantorix
