// The only file that speaks to the image libraries.
#include "Picture.h"

#include "Resample.h"

#include <turbojpeg.h>
#include <vips/vips8>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#ifdef __GLIBC__
#include <malloc.h>
#endif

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

// Reads at most `limit` bytes (all of the file when limit is 0).
std::string readFile(const std::filesystem::path& file, std::size_t limit = 0) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw ImageError("cannot open " + libraryName(file));
    std::string bytes;
    if (limit == 0) {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        bytes.resize(limit);
        in.read(bytes.data(), std::streamsize(limit));
        bytes.resize(std::size_t(in.gcount()));
    }
    if (in.bad())
        throw ImageError("cannot read " + libraryName(file));
    return bytes;
}

Kind sniff(const std::string& head) {
    const auto* m = reinterpret_cast<const unsigned char*>(head.data());
    if (head.size() >= 3 && m[0] == 0xFF && m[1] == 0xD8 && m[2] == 0xFF)
        return Kind::Jpeg;
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (head.size() >= 8 && std::equal(m, m + 8, png))
        return Kind::Png;
    return Kind::Other;
}

std::uint32_t crc32(const unsigned char* data, std::size_t n) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t bigEndian(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The PNG header chunk, checked as a decoder would check it. Written by hand because the
// library's header open detects the format by trying every loader (about ten opens and two
// dozen stats per file), which held the file-name search to a sixth of this speed.
std::pair<int, int> pngSize(const std::string& head) {
    if (head.size() < 33)
        throw ImageError("truncated PNG header");
    const auto* p = reinterpret_cast<const unsigned char*>(head.data()) + 8;
    if (bigEndian(p) != 13 || std::memcmp(p + 4, "IHDR", 4) != 0)
        throw ImageError("PNG without IHDR");
    if (crc32(p + 4, 17) != bigEndian(p + 21))
        throw ImageError("PNG header checksum mismatch");
    const std::uint32_t w = bigEndian(p + 8), h = bigEndian(p + 12);
    const int depth = p[16], colour = p[17];
    const bool validDepth =
        (colour == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)) ||
        (colour == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) ||
        ((colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16));
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu || !validDepth || p[18] != 0 || p[19] != 0 ||
        p[20] > 1)
        throw ImageError("invalid PNG header");
    return {int(w), int(h)};
}

// One TurboJPEG decompressor per thread.
class TurboHandle {
  public:
    TurboHandle() : m_handle(tjInitDecompress()) {
        if (!m_handle)
            throw ImageError("TurboJPEG failed to start");
    }
    ~TurboHandle() { tjDestroy(m_handle); }
    TurboHandle(const TurboHandle&) = delete;
    TurboHandle& operator=(const TurboHandle&) = delete;
    tjhandle get() const { return m_handle; }

  private:
    tjhandle m_handle;
};

tjhandle turbo() {
    thread_local TurboHandle handle;
    return handle.get();
}

struct JpegHeader {
    int width = 0;
    int height = 0;
    int colourspace = 0;
};

bool readJpegHeader(const std::string& bytes, JpegHeader& header) {
    int subsampling = 0;
    // A header cut short inside a long APP segment can "succeed" with no frame: 0 x 0.
    return tjDecompressHeader3(turbo(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                               &header.width, &header.height, &subsampling, &header.colourspace) == 0 &&
           header.width > 0 && header.height > 0;
}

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

// Per-thread buffers reused from picture to picture: a photograph decoded at full size is
// tens of megabytes, and fresh zeroed pages for each cost as much as decoding a small picture.
class Scratch {
  public:
    std::string bytes;

    std::uint8_t* pixels(std::size_t n) {
        if (n > m_capacity) {
            m_pixels.reset();
            m_pixels.reset(new std::uint8_t[n]);
            m_capacity = n;
        }
        return m_pixels.get();
    }
    // The buffers of a giant picture are not kept for the rest of the run.
    void trim() {
        constexpr std::size_t keep = 64u << 20;
        if (m_capacity > keep) {
            m_pixels.reset();
            m_capacity = 0;
        }
        if (bytes.capacity() > keep)
            std::string().swap(bytes);
    }

  private:
    std::unique_ptr<std::uint8_t[]> m_pixels;
    std::size_t m_capacity = 0;
};

Scratch& scratch() {
    thread_local Scratch buffers;
    return buffers;
}

// Trims the scratch buffers however the decode ends.
struct ScratchUse {
    ~ScratchUse() { scratch().trim(); }
};

// The whole file into `out`, read in one go.
void readWhole(const std::filesystem::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        throw ImageError("cannot open " + libraryName(file));
    const std::streamoff size = in.tellg();
    if (size < 0)
        throw ImageError("cannot read " + libraryName(file));
    in.seekg(0);
    out.resize(std::size_t(size));
    in.read(out.data(), size);
    out.resize(std::size_t(in.gcount()));
    if (in.bad())
        throw ImageError("cannot read " + libraryName(file));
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

} // namespace

struct Picture::Impl {
    std::filesystem::path file;
    std::string name;
    Kind kind = Kind::Other;
    int width = 0;
    int height = 0;
    int jpegColourspace = -1;
    // Pictures in formats other than JPEG and PNG are read whole and decoded from memory,
    // which also keeps option-like text in a file name from reaching the library.
    std::shared_ptr<const std::string> bytes;

    // Decoded by libvips, a JPEG shrunk by `shrink` on load (previews only).
    VImage load(int shrink) const {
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

    // The whole picture as 8-bit RGBA at full size, in the calling thread's scratch buffer
    // (valid until its next decode). JPEGs take the decoder's standard path: accurate DCT,
    // smooth chroma upsampling.
    RgbaView decodeFull() const {
        Scratch& buffers = scratch();
        const std::size_t n = std::size_t(width) * std::size_t(height) * 4;
        if (kind == Kind::Jpeg && jpegColourspace != TJCS_CMYK && jpegColourspace != TJCS_YCCK) {
            readWhole(file, buffers.bytes);
            JpegHeader header;
            if (!readJpegHeader(buffers.bytes, header))
                throw ImageError(tjGetErrorStr2(turbo()));
            if (header.width != width || header.height != height)
                throw ImageError("the picture changed while it was read");
            std::uint8_t* out = buffers.pixels(n);
            if (tjDecompress2(turbo(), reinterpret_cast<const unsigned char*>(buffers.bytes.data()),
                              buffers.bytes.size(), out, width, 0, height, TJPF_RGBA, 0) != 0) {
                // Warnings (stray bytes, odd markers) still give a whole picture; a file that
                // ends early does not.
                const std::string why = tjGetErrorStr2(turbo());
                if (tjGetErrorCode(turbo()) != TJERR_WARNING ||
                    why.find("Premature end") != std::string::npos)
                    throw ImageError(why);
            }
            return RgbaView(width, height, out);
        }
        return guarded([&] {
            const VImage im = toRgba8(load(1));
            if (im.width() != width || im.height() != height || im.bands() != 4 ||
                im.format() != VIPS_FORMAT_UCHAR)
                throw ImageError("unexpected pixel layout");
            std::uint8_t* out = buffers.pixels(n);
            VImage target = VImage::new_from_memory(out, n, width, height, 4, VIPS_FORMAT_UCHAR);
            im.write(target);
            return RgbaView(width, height, out);
        });
    }
};

Picture Picture::open(const std::filesystem::path& file) {
    auto impl = std::make_shared<Impl>();
    impl->file = file;
    impl->name = libraryName(file);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw ImageError("not a file: " + impl->name);
    // Headers, EXIF included, nearly always fit here; a longer one is read whole.
    constexpr std::size_t kHeadBytes = 64 * 1024;
    std::string head = readFile(file, kHeadBytes);
    impl->kind = sniff(head);
    switch (impl->kind) {
    case Kind::Jpeg: {
        JpegHeader header;
        if (!readJpegHeader(head, header) &&
            (head.size() < kHeadBytes || !readJpegHeader(readFile(file), header)))
            throw ImageError(std::string("not a readable JPEG: ") + tjGetErrorStr2(turbo()));
        impl->width = header.width;
        impl->height = header.height;
        impl->jpegColourspace = header.colourspace;
        break;
    }
    case Kind::Png:
        std::tie(impl->width, impl->height) = pngSize(head);
        break;
    case Kind::Other:
        guarded([&] {
            vips_error_clear();
            auto bytes =
                std::make_shared<std::string>(head.size() < kHeadBytes ? std::move(head) : readFile(file));
            impl->bytes = bytes;
            const VImage header = VImage::new_from_buffer(
                bytes->data(), bytes->size(), "", VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
            impl->width = header.width();
            impl->height = header.height();
            return 0;
        });
        break;
    }
    // Checked at the header so that every scan, the file-name search too, fails such a file alike.
    if (static_cast<long long>(impl->width) * impl->height > kMaxPixels)
        throw ImageError("picture too large: " + std::to_string(impl->width) + "x" +
                         std::to_string(impl->height));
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
void checkSize(int w, int h) {
    if (w < 1 || h < 1)
        throw ImageError("picture size must be positive");
}
} // namespace

RgbaImage scaledRgba(const Picture& picture, int w, int h) {
    checkSize(w, h);
    const ScratchUse use;
    return reduceExact(picture.impl().decodeFull(), w, h);
}

RgbaImage fittedRgba(const Picture& picture, int boxW, int boxH) {
    checkSize(boxW, boxH);
    const auto& p = picture.impl();
    int w = p.width, h = p.height;
    if (w > boxW || h > boxH) {
        const double factor = std::min(double(boxW) / w, double(boxH) / h);
        w = std::clamp(int(std::lround(w * factor)), 1, boxW);
        h = std::clamp(int(std::lround(h * factor)), 1, boxH);
    }
    const ScratchUse use;
    return reduceExact(p.decodeFull(), w, h);
}

std::pair<int, int> fitToBoxSize(int w, int h, int wBox, int hBox) {
    const double f1 = double(wBox) / double(w);
    const double f2 = double(hBox) / double(h);
    const double factor = f2 < f1 ? f2 : f1;
    return {int(double(w) * factor), int(double(h) * factor)};
}

RgbaImage resize(const Picture& picture, int wBox, int hBox) {
    const auto& p = picture.impl();
    const auto fitted = fitToBoxSize(p.width, p.height, wBox, hBox);
    const int nw = fitted.first, nh = fitted.second;
    if (nw < 1 || nh < 1)
        return RgbaImage{};
    return guarded([&] {
        VImage im = p.load(p.kind == Kind::Jpeg ? jpegShrink(p.width, p.height, nw, nh) : 1);
        VImage out = im.resize(
            double(nw) / im.width(),
            VImage::option()->set("vscale", double(nh) / im.height())->set("kernel", VIPS_KERNEL_LANCZOS3));
        if (out.width() != nw || out.height() != nh)
            throw ImageError("resampling missed its size");
        return toMemory(toRgba8(out));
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
    g_log_set_handler(
        "VIPS", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
#ifdef __GLIBC__
    // Every decoded picture is a few large, short-lived buffers. Given back to the system
    // after each picture, their pages fault in anew for the next one, which on virtual
    // machines costs more than decoding a PNG. Keep them for reuse; only the rare
    // giant picture still gets pages of its own.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

void shutdownImageLibrary() {
    vips_shutdown();
}

} // namespace vantorix
