#pragma once

#include "RowSink.h"

#include <cstdint>
#include <string_view>

namespace vantorix::image {

// libjpeg-turbo: headers through its TurboJPEG interface, pixels through its scanline
// interface (TurboJPEG has no decode in strips).

struct JpegHeader {
    int width = 0;
    int height = 0;
    bool cmyk = false; // CMYK and YCCK pictures go to the image library, which converts them
};

// False when no complete frame header is found in `bytes`.
bool readJpegHeader(std::string_view bytes, JpegHeader& header);

// The whole picture at full size as 8-bit RGBA, in the decoder's standard way (accurate DCT,
// smooth chroma upsampling), handed to `sink` a few rows at a time: the same pixels as one
// full-size decode, while each strip is still in the cache. Throws ImageError.
void decodeJpegRows(std::string_view bytes, int width, int height, RowSink& sink);

} // namespace vantorix::image
