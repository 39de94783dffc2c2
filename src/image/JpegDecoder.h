#pragma once

#include <cstdint>
#include <string_view>

namespace vantorix::image {

// TurboJPEG, one decompressor per thread.

struct JpegHeader {
    int width = 0;
    int height = 0;
    bool cmyk = false; // CMYK and YCCK pictures go to the image library, which converts them
};

// False when no complete frame header is found in `bytes`.
bool readJpegHeader(std::string_view bytes, JpegHeader& header);

// The whole picture at full size as 8-bit RGBA into `out` (width * height * 4 bytes), in the
// decoder's standard way: accurate DCT, smooth chroma upsampling. Throws ImageError.
void decodeJpeg(std::string_view bytes, int width, int height, std::uint8_t* out);

} // namespace vantorix::image
