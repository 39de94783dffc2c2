#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace vantorix::image {

// The name the C libraries open: the system's own bytes (UTF-8 on Windows).
std::string libraryName(const std::filesystem::path& file);

// At most `limit` bytes from the start of the file. Throws ImageError.
std::string readHead(const std::filesystem::path& file, std::size_t limit);

// The whole file into `out`, read in one go, reusing its storage. Throws ImageError.
void readWhole(const std::filesystem::path& file, std::string& out);

} // namespace vantorix::image
