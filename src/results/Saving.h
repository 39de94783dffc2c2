#pragma once

#include "common/AppState.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace vantorix {

// Copies every listed file into "saveP" inside the search folder, prefixed "fand_", with
// a box after each row: "成功" when copied, "啊欧" naming the file when it was missing.
// A copy that fails ends the save with a "啊欧" box naming the file, the reason and the
// number of files copied before it.
// Rows of one save that hold different files of the same name get distinct names
// ("fand_cat (2).jpg"), so every listed file arrives; a copy left by an earlier save is
// replaced.
void saveP(AppState& state);

// Why one copy could not be made, and where.
class SaveError : public std::runtime_error {
  public:
    enum Kind {
        FolderBlocked,         // a file stands where the collection folder should be
        FolderNotMade,         // the collection folder cannot be created
        SourceUnreadable,      // the listed file cannot be read
        DestinationUnwritable, // the copy cannot be written
    };
    SaveError(Kind kind, std::filesystem::path where, std::error_code reason);
    Kind kind;
    std::filesystem::path where;
    std::error_code reason;
};

// Copies the contents of `source` into `destination`, creating its folder with parents
// and replacing a file of that name; times and permissions are not copied. A source that
// is not an existing regular file is only reported; any other failure throws SaveError.
void mycopyfile(const std::filesystem::path& source, const std::filesystem::path& destination);
// The same; false when the source was not there to copy.
bool copyIfPresent(const std::filesystem::path& source, const std::filesystem::path& destination);

} // namespace vantorix
