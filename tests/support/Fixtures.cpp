#include "Fixtures.h"

#include "common/Diagnostics.h"
#include "platform/Platform.h"

#include <vips/vips8>

#include <atomic>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace vantorix::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    m_path = fs::temp_directory_path() /
             ("vantorix-test-" + std::to_string(rd()) + "-" + std::to_string(counter.fetch_add(1)));
    fs::create_directories(m_path);
}

TempDir::~TempDir() {
    std::error_code ec;
    // Make anything a test locked down removable again.
    for (auto it = fs::recursive_directory_iterator(m_path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code ignore;
        if (!it->is_symlink(ignore))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignore);
    }
    fs::remove_all(m_path, ec);
}

QString TempDir::text() const {
    return platform::toText(m_path);
}

RgbaImage makeImage(int width, int height, const std::function<std::array<std::uint8_t, 4>(int, int)>& pixel) {
    RgbaImage im;
    im.width = width;
    im.height = height;
    im.pixels.resize(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto p = pixel(x, y);
            std::copy(p.begin(), p.end(), im.pixels.begin() + std::ptrdiff_t((std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4));
        }
    return im;
}

RgbaImage photoLike(int width, int height, int seed) {
    std::mt19937 rng(std::uint32_t(seed) * 7919u + 17u);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    double fx[4], fy[4], ph[4], amp[4];
    for (int i = 0; i < 4; ++i) {
        fx[i] = 1 + 6 * u(rng);
        fy[i] = 1 + 6 * u(rng);
        ph[i] = 6.283 * u(rng);
        amp[i] = 0.5 + u(rng);
    }
    return makeImage(width, height, [&](int x, int y) {
        const double nx = double(x) / width, ny = double(y) / height;
        double v[3] = {0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            const double s = amp[i] * std::sin(6.283 * (fx[i] * nx + fy[i] * ny) + ph[i]);
            v[i % 3] += s;
            v[(i + 1) % 3] += 0.5 * s;
        }
        std::array<std::uint8_t, 4> out{};
        for (int c = 0; c < 3; ++c)
            out[std::size_t(c)] = std::uint8_t(std::clamp(128.0 + 50.0 * v[c], 0.0, 255.0));
        out[3] = 255;
        return out;
    });
}

RgbaImage solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return makeImage(width, height, [&](int, int) { return std::array<std::uint8_t, 4>{r, g, b, a}; });
}

void writeImage(const RgbaImage& image, const fs::path& file, const std::string& format, int quality, bool withAlpha) {
    vips::VImage im = vips::VImage::new_from_memory(const_cast<std::uint8_t*>(image.pixels.data()), image.pixels.size(),
                                                    image.width, image.height, 4, VIPS_FORMAT_UCHAR);
    im = im.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    if (!withAlpha || format == "jpg")
        im = im.extract_band(0, vips::VImage::option()->set("n", 3));
    void* buf = nullptr;
    std::size_t size = 0;
    if (format == "jpg")
        im.write_to_buffer(".jpg", &buf, &size, vips::VImage::option()->set("Q", quality));
    else if (format == "png")
        im.write_to_buffer(".png", &buf, &size);
    else
        throw std::invalid_argument("unknown format " + format);
    std::ofstream out(file, std::ios::binary);
    out.write(static_cast<const char*>(buf), std::streamsize(size));
    g_free(buf);
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

void writeText(const fs::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary);
    out << content;
}

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

DiagnosticCapture::DiagnosticCapture() {
    setDiagnosticSink([this](const QString& line) { lines.append(line); });
}

DiagnosticCapture::~DiagnosticCapture() {
    setDiagnosticSink({});
}

} // namespace vantorix::test
