#include "Saving.h"

namespace vantorix {

void saveP(AppState&) {}
void mycopyfile(const std::filesystem::path&, const std::filesystem::path&) {}

} // namespace vantorix
