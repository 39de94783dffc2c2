#pragma once

#include "RgbaImage.h"
#include "RowSink.h"
#include "Sniff.h"

#include <cstdint>
#include <string>
#include <utility>

namespace vantorix::image {

// libvips: the pictures TurboJPEG does not take (PNG, CMYK JPEG, and any other format the
// library reads, for the sought picture), and the previews. Library errors arrive as ImageError.

// What the library needs to load a picture: a file name for JPEG and PNG (the format is
// known, so no loader is guessed), the bytes for anything else, so that option-like text in
// a file name never reaches the library.
struct LibrarySource {
    Kind kind = Kind::Other;
    const std::string* name = nullptr;
    const std::string* bytes = nullptr;
};

// Width and height of a picture in any format the library reads.
std::pair<int, int> librarySize(const std::string& bytes);

// The whole picture at full size, converted by the library's standard conversions to 8-bit
// RGBA, handed to `sink` a strip at a time, computed on the calling thread.
void decodeWithLibrary(const LibrarySource& source, int width, int height, RowSink& sink);

// Exactly nw x nh with Lanczos-3, RGBA; a JPEG may be shrunk inside its decoder first (fine
// for the eye, never used by the measures).
RgbaImage previewWithLibrary(const LibrarySource& source, int width, int height, int nw, int nh);

void startLibrary(const char* argv0);
void stopLibrary();

} // namespace vantorix::image
