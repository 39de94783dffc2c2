#pragma once

#include "common/AppState.h"

#include <filesystem>

namespace vantorix {

// Copies every listed file into "saveP" inside the search folder, prefixed "fand_", with
// a box after each row: "成功" when copied, "啊欧" naming the file when it was missing.
// Rows of one save that hold different files of the same name get distinct names
// ("fand_cat (2).jpg"), so every listed file arrives; a copy left by an earlier save is
// replaced.
void saveP(AppState& state);

// Copies the contents of `source` into `destination`, creating its folder with parents
// and replacing a file of that name; times and permissions are not copied. A source that
// is not an existing regular file is only reported; any other failure throws.
void mycopyfile(const std::filesystem::path& source, const std::filesystem::path& destination);
// The same; false when the source was not there to copy.
bool copyIfPresent(const std::filesystem::path& source, const std::filesystem::path& destination);

} // namespace vantorix
