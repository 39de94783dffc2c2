// The only file that speaks to the image library.
#include "Picture.h"

#include <vips/vips8>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

using vips::VError;
using vips::VImage;

namespace vantorix {

namespace {

enum class Kind { Jpeg, Png, Other };

std::string libraryName(const std::filesystem::path& file) {
#ifdef _WIN32
    const auto u8 = file.u8string();
    return std::string(u8.begin(), u8.end());
#else
    return file.native();
#endif
}

Kind sniff(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char magic[8] = {};
    in.read(reinterpret_cast<char*>(magic), sizeof magic);
    const auto got = in.gcount();
    if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF)
        return Kind::Jpeg;
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (got == 8 && std::equal(magic, magic + 8, png))
        return Kind::Png;
    return Kind::Other;
}

vips::VOption* loadOptions() {
    return VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
}

// The largest DCT scale-down (1/2, 1/4, 1/8) that keeps both sides at least `minW` x `minH`.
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

} // namespace

struct Picture::Impl {
    std::filesystem::path file;
    std::string name;
    Kind kind = Kind::Other;
    int width = 0;
    int height = 0;
    // Pictures in formats other than JPEG and PNG are read whole and decoded from memory,
    // which also keeps option-like text in a file name from reaching the library.
    std::shared_ptr<const std::string> bytes;

    VImage decode(int shrink) const {
        if (static_cast<long long>(width) * height > kMaxPixels)
            throw ImageError("picture too large: " + std::to_string(width) + "x" + std::to_string(height));
        vips_error_clear();
        switch (kind) {
        case Kind::Jpeg:
            return VImage::jpegload(name.c_str(), loadOptions()->set("shrink", shrink));
        case Kind::Png:
            return VImage::pngload(name.c_str(), loadOptions());
        case Kind::Other:
            return VImage::new_from_buffer(bytes->data(), bytes->size(), "", loadOptions());
        }
        throw ImageError("unknown picture kind");
    }
};

Picture Picture::open(const std::filesystem::path& file) {
    auto impl = std::make_shared<Impl>();
    impl->file = file;
    impl->name = libraryName(file);
    vips_error_clear();
    try {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec))
            throw ImageError("not a file: " + impl->name);
        impl->kind = sniff(file);
        VImage header;
        switch (impl->kind) {
        case Kind::Jpeg:
            header = VImage::jpegload(impl->name.c_str(), VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
            break;
        case Kind::Png:
            header = VImage::pngload(impl->name.c_str(), VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
            break;
        case Kind::Other: {
            std::ifstream in(file, std::ios::binary);
            auto bytes = std::make_shared<std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (!in.good() && !in.eof())
                throw ImageError("cannot read " + impl->name);
            impl->bytes = bytes;
            header = VImage::new_from_buffer(bytes->data(), bytes->size(), "",
                                             VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
            break;
        }
        }
        impl->width = header.width();
        impl->height = header.height();
    } catch (const VError& e) {
        vips_error_clear();
        throw ImageError(describe(e));
    }
    Picture p;
    p.m_impl = std::move(impl);
    return p;
}

int Picture::width() const {
    return m_impl->width;
}
int Picture::height() const {
    return m_impl->height;
}
bool Picture::isJpeg() const {
    return m_impl->kind == Kind::Jpeg;
}
const std::filesystem::path& Picture::file() const {
    return m_impl->file;
}

namespace {

// The library's standard conversions to 8-bit RGBA: grey, CMYK, 16-bit and palette
// pictures all arrive as sRGB; a missing alpha is opaque.
VImage toRgba8(VImage im) {
    const bool plainRgb = im.interpretation() == VIPS_INTERPRETATION_sRGB && im.format() == VIPS_FORMAT_UCHAR &&
                          (im.bands() == 3 || im.bands() == 4);
    if (!plainRgb) {
        if (im.interpretation() == VIPS_INTERPRETATION_MULTIBAND || im.interpretation() == VIPS_INTERPRETATION_FOURIER ||
            im.interpretation() == VIPS_INTERPRETATION_HISTOGRAM || im.interpretation() == VIPS_INTERPRETATION_MATRIX)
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
    std::size_t size = 0;
    void* mem = im.write_to_memory(&size);
    RgbaImage out;
    out.width = im.width();
    out.height = im.height();
    const auto* p = static_cast<const std::uint8_t*>(mem);
    out.pixels.assign(p, p + size);
    g_free(mem);
    if (out.pixels.size() != std::size_t(out.width) * std::size_t(out.height) * 4)
        throw ImageError("unexpected pixel layout");
    return out;
}

VImage resizeExact(const VImage& im, int w, int h, bool lanczos) {
    auto* options = VImage::option()->set("vscale", double(h) / im.height());
    if (lanczos)
        options->set("kernel", VIPS_KERNEL_LANCZOS3);
    VImage out = im.resize(double(w) / im.width(), options);
    if (out.width() != w || out.height() != h)
        throw ImageError("resampling missed its size");
    return out;
}

template <typename F>
RgbaImage guarded(F&& f) {
    try {
        return f();
    } catch (const VError& e) {
        vips_error_clear();
        throw ImageError(describe(e));
    }
}

void checkSize(int w, int h) {
    if (w < 1 || h < 1)
        throw ImageError("picture size must be positive");
}

} // namespace

RgbaImage scaledRgba(const Picture& picture, int w, int h) {
    checkSize(w, h);
    return guarded([&] {
        const auto& p = picture.impl();
        const int shrink = p.kind == Kind::Jpeg ? jpegShrink(p.width, p.height, w, h) : 1;
        VImage im = p.decode(shrink);
        return toMemory(toRgba8(resizeExact(im, w, h, false)));
    });
}

RgbaImage fittedRgba(const Picture& picture, int boxW, int boxH) {
    checkSize(boxW, boxH);
    return guarded([&] {
        const auto& p = picture.impl();
        int w = p.width, h = p.height;
        if (w > boxW || h > boxH) {
            const double factor = std::min(double(boxW) / w, double(boxH) / h);
            w = std::max(1, int(std::lround(w * factor)));
            h = std::max(1, int(std::lround(h * factor)));
        }
        const int shrink = p.kind == Kind::Jpeg ? jpegShrink(p.width, p.height, w, h) : 1;
        VImage im = toRgba8(p.decode(shrink));
        if (im.width() != w || im.height() != h)
            im = resizeExact(im, w, h, false);
        return toMemory(im);
    });
}

std::pair<int, int> fitToBoxSize(int w, int h, int wBox, int hBox) {
    const double f1 = double(wBox) / double(w);
    const double f2 = double(hBox) / double(h);
    const double factor = f2 < f1 ? f2 : f1;
    return {int(double(w) * factor), int(double(h) * factor)};
}

RgbaImage resize(const Picture& picture, int wBox, int hBox) {
    return guarded([&] {
        const auto& p = picture.impl();
        const auto [nw, nh] = fitToBoxSize(p.width, p.height, wBox, hBox);
        if (nw < 1 || nh < 1)
            return RgbaImage{};
        const int shrink = p.kind == Kind::Jpeg ? jpegShrink(p.width, p.height, nw, nh) : 1;
        return toMemory(toRgba8(resizeExact(p.decode(shrink), nw, nh, true)));
    });
}

void initImageLibrary(const char* argv0) {
    if (VIPS_INIT(argv0))
        throw ImageError("the image library failed to start");
    // A file replaced on disk must be read anew, never served from the cache.
    vips_cache_set_max(0);
    // One picture per worker thread is faster than the library's own threads.
    vips_concurrency_set(1);
    // Lenient loaders warn by the hundred on damaged files; failures arrive as errors.
    g_log_set_handler("VIPS", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
                      [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
}

void shutdownImageLibrary() {
    vips_shutdown();
}

} // namespace vantorix
