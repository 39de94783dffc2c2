#pragma once

#include "RgbaImage.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace vantorix {

// Any failure to open, decode or convert a picture.
class ImageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Pictures whose header claims more pixels than this fail at open, in every scan, instead of
// exhausting memory.
inline constexpr long long kMaxPixels = 200'000'000;

// A picture opened from its file header only: format found from the content, pixel size
// known. Pixels are decoded by the operations below, each time anew. Cheap to copy.
class Picture {
  public:
    static Picture open(const std::filesystem::path& file); // throws ImageError

    int width() const;
    int height() const;
    bool isJpeg() const;
    const std::filesystem::path& file() const;

  private:
    struct Impl;
    std::shared_ptr<const Impl> m_impl;

    friend RgbaImage scaledRgba(const Picture& picture, int w, int h);
    friend RgbaImage fittedRgba(const Picture& picture, int boxW, int boxH);
    friend RgbaImage resize(const Picture& picture, int wBox, int hBox);
};

// Every picture of the measures takes one path, whatever its format: decoded at full size in
// the decoder's standard way, converted to RGBA, then reduced by `reduceExact` (a rule that
// depends only on the pixel sizes). So a JPEG and a lossless PNG of its pixels give the same
// bytes here.

// Reduced to exactly w x h (aspect ratio ignored).
RgbaImage scaledRgba(const Picture& picture, int w, int h);

// Reduced to fit within the box keeping its aspect ratio; never enlarged.
RgbaImage fittedRgba(const Picture& picture, int boxW, int boxH);

// Fit-to-box for the previews: factor min(wBox / w, hBox / h), each side truncated toward
// zero, Lanczos-3. May enlarge. A side that truncates to 0 gives an empty picture.
std::pair<int, int> fitToBoxSize(int w, int h, int wBox, int hBox);
RgbaImage resize(const Picture& picture, int wBox, int hBox);

// Once per process, before any picture, and once at its end.
void initImageLibrary(const char* argv0);
void shutdownImageLibrary();

} // namespace vantorix
