#pragma once

#include <string_view>
#include <utility>

namespace vantorix::image {

// Width and height from a PNG's header chunk, checked as a decoder would check it (length,
// name, checksum, depth and colour type). Throws ImageError.
//
// Written by hand because the library's header open finds the format by trying its loaders
// (about ten opens and two dozen stats per file), which held the file-name search to a sixth
// of this speed.
std::pair<int, int> pngSize(std::string_view head);

} // namespace vantorix::image
