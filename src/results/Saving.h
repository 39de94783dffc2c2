#pragma once

#include "common/AppState.h"

#include <filesystem>

namespace vantorix {

// Copies every listed file into "saveP" inside the search folder, prefixed "fand_".
void saveP(AppState& state);
void mycopyfile(const std::filesystem::path& source, const std::filesystem::path& destination);

} // namespace vantorix
