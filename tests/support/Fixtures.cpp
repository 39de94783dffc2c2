/*
 * Builds test material on disk. TempDir gives each test a fresh folder, and its destructor empties
 * that folder even after a test has taken permissions away. makeImage turns a per-pixel function
 * into a row-major RGBA buffer; photoLike and solid are built on it. writeImage, writeEncoded and
 * writeJpegTwins encode such buffers with libvips and write the bytes through std::filesystem
 * paths. writePngHeader, writeTruncated and jpegHeaderLength forge damaged files byte by byte, and
 * makeHostileTree combines all of these into a folder of odd files, names and links, recording
 * each with the kind a scan should treat it as.
 */
#include "Fixtures.h"

#include "common/Diagnostics.h"
#include "platform/Platform.h"

#include <vips/vips8>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace vantorix::test {

namespace fs = std::filesystem;

// The name joins a random_device value with a process-wide counter, so two TempDirs in one process
// never share a name and separate runs are unlikely to. create_directories throws if the folder
// cannot be made.
TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    m_path = fs::temp_directory_path() /
             ("vantorix-test-" + std::to_string(rd()) + "-" + std::to_string(counter.fetch_add(1)));
    fs::create_directories(m_path);
}

// Only error_code overloads are used, so the destructor does not throw. A failed step just ends
// the loop or leaves the folder behind.
TempDir::~TempDir() {
    std::error_code ec;
    // Make anything a test locked down removable again.
    for (auto it =
             fs::recursive_directory_iterator(m_path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code ignore;
        // Symlinks are skipped because permissions would follow a link to its target, which may
        // lie outside the folder. owner_all is added so that remove_all can enter and delete
        // whatever a test locked.
        if (!it->is_symlink(ignore))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignore);
    }
    fs::remove_all(m_path, ec);
}

QString TempDir::text() const {
    return platform::toText(m_path);
}

// Pixels are stored row by row, four bytes each, so pixel (x, y) starts at (y * width + x) * 4; in
// a 64-wide image, (2, 1) starts at 264. The size_t arithmetic keeps 5000-pixel strips from
// overflowing int. pixel is called once per pixel, top row first.
RgbaImage makeImage(int width, int height,
                    const std::function<std::array<std::uint8_t, 4>(int, int)>& pixel) {
    RgbaImage im;
    im.width = width;
    im.height = height;
    im.pixels.resize(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto p = pixel(x, y);
            std::copy(p.begin(), p.end(),
                      im.pixels.begin() +
                          std::ptrdiff_t((std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4));
        }
    return im;
}

RgbaImage photoLike(int width, int height, int seed) {
    // The same seed and size always give the same pixels; seed 0, for example, seeds the generator
    // with 17. Each of the four waves gets 1 to 7 cycles across the image on each axis, a phase,
    // and an amplitude from 0.5 to 1.5.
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
            // Wave i adds fully to channel i % 3 and half to the next channel, so wave 3 feeds red
            // fully and green at half, and every channel gets at least one full wave.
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

// Encodes to memory first and then writes the bytes with ofstream, so the target can be any
// std::filesystem path. The pixels are tagged sRGB. Alpha is dropped when not wanted and always
// for JPEG, and quality applies only to JPEG. An unknown format throws before any file is opened.
void writeImage(const RgbaImage& image, const fs::path& file, const std::string& format, int quality,
                bool withAlpha) {
    vips::VImage im =
        vips::VImage::new_from_memory(const_cast<std::uint8_t*>(image.pixels.data()), image.pixels.size(),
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
    // The buffer was allocated by libvips, so it is released with g_free; the stream is checked
    // afterwards.
    g_free(buf);
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

// The PNG holds exactly the pixels the JPEG decoder returned, so a test can compare its own
// decoding of the JPEG against them. A grey image should decode to one band and a colour image to
// three; any other count throws.
void writeJpegTwins(const RgbaImage& image, bool grey, const fs::path& jpeg, const fs::path& png) {
    vips::VImage im =
        vips::VImage::new_from_memory(const_cast<std::uint8_t*>(image.pixels.data()), image.pixels.size(),
                                      image.width, image.height, 4, VIPS_FORMAT_UCHAR);
    im = im.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
             .extract_band(0, vips::VImage::option()->set("n", 3));
    if (grey)
        im = im.colourspace(VIPS_INTERPRETATION_B_W);
    im.jpegsave(jpeg.c_str(), vips::VImage::option()->set("Q", 90));
    // Decoded in full, with the decoder's defaults, and kept as they are.
    const vips::VImage decoded = vips::VImage::jpegload(jpeg.c_str()).copy_memory();
    if (decoded.bands() != (grey ? 1 : 3))
        throw std::runtime_error("unexpected bands in " + jpeg.string());
    decoded.pngsave(png.c_str());
}

// Binary mode keeps bytes such as newlines exactly as given.
void writeText(const fs::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary);
    out << content;
}

// Returns the whole file as raw bytes, in binary mode.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

// The same write-to-memory-then-ofstream path as writeImage, but with the caller's encoder
// options; writeEncoded passes nullptr for none.
void writeBuffer(const vips::VImage& im, const fs::path& file, const char* suffix, vips::VOption* options) {
    void* buf = nullptr;
    std::size_t size = 0;
    im.write_to_buffer(suffix, &buf, &size, options);
    std::ofstream out(file, std::ios::binary);
    out.write(static_cast<const char*>(buf), std::streamsize(size));
    g_free(buf);
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

// Bitwise CRC-32, one bit at a time, starting from all ones and inverting at the end.
// writePngHeader uses it for the chunk's check value.
std::uint32_t crc32(const unsigned char* data, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// Most significant byte first, so 13 becomes the bytes 00 00 00 0D.
void putBigEndian(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((v >> shift) & 0xFF));
}

// The length of a JPEG up to the end of its first scan header: what a header reader needs.
std::size_t jpegHeaderLength(const std::string& bytes) {
    // Starts after the two-byte start marker. Each segment is an FF byte, a marker byte and a
    // two-byte big-endian length that counts itself but not the marker, so a segment at offset 2
    // with length 16 ends at 20. At marker 0xDA the end of that segment is returned. Any other
    // byte where FF should be throws.
    for (std::size_t i = 2; i + 3 < bytes.size();) {
        if (std::uint8_t(bytes[i]) != 0xFF)
            throw std::runtime_error("not a JPEG marker");
        const std::uint8_t marker = std::uint8_t(bytes[i + 1]);
        const std::size_t length = std::size_t(std::uint8_t(bytes[i + 2])) << 8 | std::uint8_t(bytes[i + 3]);
        if (marker == 0xDA)
            return i + 2 + length;
        i += 2 + length;
    }
    throw std::runtime_error("JPEG without a scan");
}

} // namespace

// rgba is the buffer tagged sRGB and rgb is its first three bands; every encoding below starts
// from one of the two.
void writeEncoded(const RgbaImage& image, const fs::path& file, Encoding encoding) {
    using vips::VImage;
    VImage rgba = VImage::new_from_memory(const_cast<std::uint8_t*>(image.pixels.data()), image.pixels.size(),
                                          image.width, image.height, 4, VIPS_FORMAT_UCHAR)
                      .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    const VImage rgb = rgba.extract_band(0, VImage::option()->set("n", 3));
    switch (encoding) {
    case Encoding::CmykJpeg: {
        // Ink is the inverse of light; no black ink.
        const VImage cmy = rgb.linear({-1.0, -1.0, -1.0}, {255.0, 255.0, 255.0}).cast(VIPS_FORMAT_UCHAR);
        const VImage cmyk =
            cmy.bandjoin_const({0}).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_CMYK));
        writeBuffer(cmyk, file, ".jpg", VImage::option()->set("Q", 90));
        break;
    }
    case Encoding::ProgressiveJpeg:
        // interlace turns on progressive encoding.
        writeBuffer(rgb, file, ".jpg", VImage::option()->set("Q", 90)->set("interlace", true));
        break;
    case Encoding::Png16:
        // Widened before scaling by 257, so 8-bit 255 becomes 65535 and 0 stays 0, spanning the
        // full 16-bit range. The second cast brings linear's floating-point result back to 16
        // bits.
        writeBuffer(rgb.cast(VIPS_FORMAT_USHORT)
                        .linear(257.0, 0.0)
                        .cast(VIPS_FORMAT_USHORT)
                        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16)),
                    file, ".png", VImage::option()->set("bitdepth", 16));
        break;
    case Encoding::PalettePngWithAlpha:
        // Written as an 8-bit palette PNG with the alpha band kept.
        writeBuffer(rgba, file, ".png", VImage::option()->set("palette", true)->set("bitdepth", 8));
        break;
    case Encoding::GreyAlphaPng: {
        // Grey is made from the colour bands and joined with the original alpha as the second
        // band.
        const VImage grey = rgb.colourspace(VIPS_INTERPRETATION_B_W);
        writeBuffer(VImage::bandjoin({grey, rgba.extract_band(3)})
                        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W)),
                    file, ".png", nullptr);
        break;
    }
    }
}

// Writes the signature and a single IHDR chunk: a big-endian length of 13 (two 4-byte sizes plus 5
// bytes), the type and data, then a CRC over type and data. No pixel data follows, so a reader
// learns the size but decoding fails.
void writePngHeader(const fs::path& file, std::uint32_t width, std::uint32_t height) {
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    std::string chunk = "IHDR";
    putBigEndian(chunk, width);
    putBigEndian(chunk, height);
    chunk += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
    putBigEndian(bytes, 13);
    bytes += chunk;
    putBigEndian(bytes, crc32(reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size()));
    writeText(file, bytes);
}

// Keeps the first bytes of source; a count beyond the file's size copies the whole file.
void writeTruncated(const fs::path& source, const fs::path& target, std::size_t bytes) {
    const std::string all = readBytes(source);
    writeText(target, all.substr(0, std::min(bytes, all.size())));
}

// Files with index divisible by 3 are PNG and the rest JPEG. With unreadable set, indexes 3, 10,
// 17 and so on hold plain text. Otherwise i % 5 == 1 gives an 80 by 60 grey gradient and the rest
// use photoLike seeds 0 to 3, so content repeats: index 0 and index 4 share seed 0, but index 4 is
// a JPEG.
void writeMixedPictures(const fs::path& folder, int count, bool unreadable) {
    for (int i = 0; i < count; ++i) {
        const fs::path file = folder / ("mix" + std::to_string(i) + (i % 3 ? ".jpg" : ".png"));
        const std::string format = i % 3 ? "jpg" : "png";
        if (unreadable && i % 7 == 3)
            writeText(file, "unreadable");
        else if (i % 5 == 1)
            writeImage(makeImage(80, 60,
                                 [i](int x, int y) {
                                     const auto v = std::uint8_t((x * 3 + y * i) % 256);
                                     return std::array<std::uint8_t, 4>{v, v, v, 255};
                                 }),
                       file, format);
        else
            writeImage(photoLike(80, 60, i % 4), file, format);
    }
}

// Returns one entry per path registered through add, in the order added. Files written straight
// under root, and the .part sources removed along the way, are not listed.
std::vector<HostileEntry> makeHostileTree(const fs::path& root, const QString& rootText) {
    std::vector<HostileEntry> entries;
    // Builds the path and its text form part by part with platform::joinText, so the text matches
    // how the program spells that path. The last field is true when the entry sits directly in
    // root. The path is returned so the caller can write the file at once.
    const auto add = [&](const fs::path& relative, HostileEntry::Kind kind) {
        QString text = rootText;
        fs::path path = root;
        for (const fs::path& part : relative) {
            text = platform::joinText(text, platform::toText(part));
            path /= part;
        }
        entries.push_back(
            HostileEntry{path, text, kind, std::distance(relative.begin(), relative.end()) == 1});
        return path;
    };
    const auto photo = [](int seed) { return photoLike(96, 72, seed); };
    using K = HostileEntry::Kind;

    // Files that are no pictures.
    writeText(add("zero.jpg", K::Bad), "");
    writeText(add("text.jpg", K::Bad), "this is not a picture\n");

    // Damaged pictures whose header still reads.
    const fs::path whole = root / "whole.jpg.part"; // no candidate name
    writeImage(photo(1), whole, "jpg");
    const std::size_t jpegSize = fs::file_size(whole);
    writeTruncated(whole, add("cut50.jpg", K::HeaderOnly), jpegSize / 2);
    writeTruncated(whole, add("cut90.jpg", K::HeaderOnly), jpegSize * 9 / 10);
    // Cut exactly after the first scan header, so all headers are present but no image data
    // follows.
    writeTruncated(whole, add("cuthead.jpg", K::HeaderOnly), jpegHeaderLength(readBytes(whole)));
    fs::remove(whole);
    const fs::path wholePng = root / "whole.png.part";
    writeImage(photo(2), wholePng, "png");
    writeTruncated(wholePng, add("cut.png", K::HeaderOnly), fs::file_size(wholePng) / 2);
    fs::remove(wholePng);
    // A header claiming 60000 by 60000 pixels, with no data behind it.
    writePngHeader(add("huge.png", K::Bad), 60000, 60000);

    // Pictures in every form a decoder must take.
    writeImage(photo(3), add("png-named.jpg", K::Good), "png");
    writeEncoded(photo(4), add("cmyk.jpg", K::Good), Encoding::CmykJpeg);
    writeEncoded(photo(5), add("progressive.jpg", K::Good), Encoding::ProgressiveJpeg);
    writeEncoded(photo(6), add("deep16.png", K::Good), Encoding::Png16);
    writeEncoded(makeImage(96, 72,
                           [](int x, int y) {
                               return std::array<std::uint8_t, 4>{std::uint8_t(x * 2), std::uint8_t(y * 3),
                                                                  90, std::uint8_t(x < 48 ? 0 : 255)};
                           }),
                 add("palette.png", K::Good), Encoding::PalettePngWithAlpha);
    writeEncoded(makeImage(96, 72,
                           [](int x, int y) {
                               return std::array<std::uint8_t, 4>{std::uint8_t(x * 2), std::uint8_t(x * 2),
                                                                  std::uint8_t(x * 2), std::uint8_t(y * 3)};
                           }),
                 add("greyalpha.png", K::Good), Encoding::GreyAlphaPng);
    // One pixel, plus 1 by 5000 and 5000 by 1 strips, cover the extremes of size.
    writeImage(solid(1, 1, 200, 30, 30), add("one.png", K::Good), "png");
    writeImage(photoLike(1, 5000, 7), add("tall.jpg", K::Good), "jpg");
    writeImage(photoLike(5000, 1, 8), add("wide.png", K::Good), "png");

    // Names a user's disk holds.
    writeImage(photo(9), add("with space.jpg", K::Good), "jpg");
    writeImage(photo(10), add("quote'\"s.jpg", K::Good), "jpg");
    writeImage(photo(11), add("new\nline.jpg", K::Good), "jpg");
    writeImage(photo(12), add("中文名.png", K::Good), "png");
    writeImage(photo(13), add(fs::path(std::string("bad\xff\xfe.jpg")), K::Good), "jpg");

    // Folders and links in the way.
    fs::create_directory(add("folder.jpg", K::FolderLike));
    writeImage(photo(14), add(fs::path("folder.jpg") / "inside.jpg", K::Good), "jpg");
    // This link back to root is not registered; it gives the tree a cycle that a walker must not
    // follow forever.
    fs::create_directory_symlink(".", root / "self");
    fs::create_directory_symlink(".", add("selfpic.jpg", K::FolderLike));
    // Two links pointing at each other, and one pointing at a missing file, cannot be resolved.
    fs::create_symlink("loopB.jpg", add("loopA.jpg", K::Bad));
    fs::create_symlink("loopA.jpg", add("loopB.jpg", K::Bad));
    fs::create_symlink("missing.jpg", add("dangling.jpg", K::Bad));
#ifndef _WIN32
    // Opening a pipe for reading waits for a writer that never comes.
    if (::mkfifo(add("pipe.jpg", K::Bad).c_str(), 0644) != 0)
        throw std::runtime_error("cannot make a pipe");
#endif
    // Two nested folder names holding quotes, spaces, non-Latin text, a newline and a raw byte.
    const fs::path oddFolder = fs::path("dir 'with' \"quotes\"") / std::string("中文\n目录\xff");
    fs::create_directories(root / oddFolder);
    writeImage(photo(15), add(oddFolder / "pic.jpg", K::Good), "jpg");
    writeText(add(oddFolder / "broken.png", K::Bad), "PNG? no");

    // A tree 50 folders deep with a picture at the bottom.
    fs::path deep;
    for (int i = 0; i < 50; ++i)
        deep /= "d";
    fs::create_directories(root / deep);
    writeImage(photo(16), add(deep / "deep.jpg", K::Good), "jpg");

    // No candidates.
    writeText(root / "notes.txt", "ignored");
    // One name that is only an extension and one with a mixed-case extension, both outside the
    // registered entries.
    writeImage(photo(17), root / ".png", "png");
    writeImage(photo(18), root / "a.Png", "png");
    return entries;
}

// While the object is alive, every diagnostic line is appended to lines; the destructor resets the
// sink to empty.
DiagnosticCapture::DiagnosticCapture() {
    setDiagnosticSink([this](const QString& line) { lines.append(line); });
}

DiagnosticCapture::~DiagnosticCapture() {
    setDiagnosticSink({});
}

// File paths in row order, row 0 first.
std::vector<std::filesystem::path> rowFiles(const ResultTable& table) {
    std::vector<std::filesystem::path> files;
    for (int r = 0; r < table.size(); ++r)
        files.push_back(table.row(r).file);
    return files;
}

// Identifiers in row order, row 0 first.
std::vector<std::uint64_t> rowIdentifiers(const ResultTable& table) {
    std::vector<std::uint64_t> ids;
    for (int r = 0; r < table.size(); ++r)
        ids.push_back(table.identifier(r));
    return ids;
}

// For singleFolder, the folder's own listing. Otherwise the TreeWalk is drained until next() gives
// an empty result, keeping the order it yields.
std::vector<Candidate> walkOrder(const QString& folder, bool singleFolder) {
    if (singleFolder)
        return listSingleFolder(folder);
    std::vector<Candidate> out;
    TreeWalk walk(folder);
    while (auto c = walk.next())
        out.push_back(*c);
    return out;
}

} // namespace vantorix::test
