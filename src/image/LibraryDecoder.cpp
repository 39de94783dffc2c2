#include "LibraryDecoder.h"

#include "Picture.h"

#include <vips/vips8>

#include <algorithm>
#include <string>

using vips::VError;
using vips::VImage;

namespace vantorix::image {

namespace {

// The largest DCT scale-down (1/2, 1/4, 1/8) that keeps both sides at least `minW` x `minH`.
// Previews only: a reduction inside the decoder is a filter of its own, so the measures
// never use it (a PNG copy of a JPEG would no longer score alike).
int jpegShrink(int w, int h, int minW, int minH) {
    for (int s : {8, 4, 2}) {
        const int sw = (w + s - 1) / s;
        const int sh = (h + s - 1) / s;
        if (sw >= minW && sh >= minH)
            return s;
    }
    return 1;
}

std::string describe(const VError& e) {
    std::string what = e.what();
    while (!what.empty() && (what.back() == '\n' || what.back() == ' '))
        what.pop_back();
    return what;
}

vips::VOption* loadOptions() {
    return VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
}

// The library's standard conversions to 8-bit RGBA: grey, CMYK, 16-bit and palette
// pictures all arrive as sRGB; a missing alpha is opaque.
VImage toRgba8(VImage im) {
    const bool plainRgb = im.interpretation() == VIPS_INTERPRETATION_sRGB &&
                          im.format() == VIPS_FORMAT_UCHAR && (im.bands() == 3 || im.bands() == 4);
    if (!plainRgb) {
        const auto interpretation = im.interpretation();
        if (interpretation == VIPS_INTERPRETATION_MULTIBAND ||
            interpretation == VIPS_INTERPRETATION_FOURIER ||
            interpretation == VIPS_INTERPRETATION_HISTOGRAM || interpretation == VIPS_INTERPRETATION_MATRIX)
            im = im.copy(VImage::option()->set("interpretation", im.bands() >= 3 ? VIPS_INTERPRETATION_sRGB
                                                                                 : VIPS_INTERPRETATION_B_W));
        im = im.colourspace(VIPS_INTERPRETATION_sRGB);
    }
    if (im.format() != VIPS_FORMAT_UCHAR)
        im = im.cast(VIPS_FORMAT_UCHAR);
    switch (im.bands()) {
    case 1:
        im = VImage::bandjoin({im, im, im}).bandjoin_const({255});
        break;
    case 2: {
        VImage g = im.extract_band(0);
        im = VImage::bandjoin({g, g, g, im.extract_band(1)});
        break;
    }
    case 3:
        im = im.bandjoin_const({255});
        break;
    case 4:
        break;
    default:
        im = im.extract_band(0, VImage::option()->set("n", 4));
        break;
    }
    return im;
}

RgbaImage toMemory(const VImage& im) {
    if (im.bands() != 4 || im.format() != VIPS_FORMAT_UCHAR)
        throw ImageError("unexpected pixel layout");
    RgbaImage out;
    out.width = im.width();
    out.height = im.height();
    out.pixels.resize(std::size_t(out.width) * std::size_t(out.height) * 4);
    // Rendered straight into our own buffer: a copy of a large picture costs a tenth of its decode.
    VImage target = VImage::new_from_memory(out.pixels.data(), out.pixels.size(), out.width, out.height, 4,
                                            VIPS_FORMAT_UCHAR);
    im.write(target);
    return out;
}

template <typename F> auto guarded(F&& f) {
    try {
        return f();
    } catch (const VError& e) {
        vips_error_clear();
        throw ImageError(describe(e));
    }
}

VImage load(const LibrarySource& source, int shrink) {
    vips_error_clear();
    switch (source.kind) {
    case Kind::Jpeg:
        return VImage::jpegload(source.name->c_str(), loadOptions()->set("shrink", shrink));
    case Kind::Png:
        return VImage::pngload(source.name->c_str(), loadOptions());
    case Kind::Other:
        return VImage::new_from_buffer(source.bytes->data(), source.bytes->size(), "", loadOptions());
    }
    throw ImageError("unknown picture kind");
}

} // namespace

std::pair<int, int> librarySize(const std::string& bytes) {
    return guarded([&] {
        vips_error_clear();
        const VImage header = VImage::new_from_buffer(
            bytes.data(), bytes.size(), "", VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        return std::pair{header.width(), header.height()};
    });
}

void decodeWithLibrary(const LibrarySource& source, int width, int height, RowSink& sink) {
    guarded([&] {
        const VImage im = toRgba8(load(source, 1));
        if (im.width() != width || im.height() != height || im.bands() != 4 ||
            im.format() != VIPS_FORMAT_UCHAR)
            throw ImageError("unexpected pixel layout");
        // Strips pulled top to bottom: the whole frame is never held.
        constexpr int kStripRows = 16;
        const vips::VRegion region = vips::VRegion::new_from_image(im);
        for (int top = 0; top < height; top += kStripRows) {
            const int rows = std::min(kStripRows, height - top);
            region.prepare(0, top, width, rows);
            for (int y = 0; y < rows; ++y)
                sink.addRows(reinterpret_cast<const std::uint8_t*>(region.addr(0, top + y)), 1);
        }
        return 0;
    });
}

RgbaImage previewWithLibrary(const LibrarySource& source, int width, int height, int nw, int nh) {
    return guarded([&] {
        VImage im = load(source, source.kind == Kind::Jpeg ? jpegShrink(width, height, nw, nh) : 1);
        VImage resized = im.resize(
            double(nw) / im.width(),
            VImage::option()->set("vscale", double(nh) / im.height())->set("kernel", VIPS_KERNEL_LANCZOS3));
        if (resized.width() != nw || resized.height() != nh)
            throw ImageError("resampling missed its size");
        return toMemory(toRgba8(resized));
    });
}

void startLibrary(const char* argv0) {
    if (VIPS_INIT(argv0))
        throw ImageError("the image library failed to start");
    // A file replaced on disk must be read anew, never served from the cache.
    vips_cache_set_max(0);
    // One picture per worker thread is faster than the library's own threads.
    vips_concurrency_set(1);
    // Lenient loaders warn by the hundred on damaged files; failures arrive as errors.
    g_log_set_handler(
        "VIPS", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
}

void stopLibrary() {
    vips_shutdown();
}

} // namespace vantorix::image
