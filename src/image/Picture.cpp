#include "Picture.h"

#include "FileBytes.h"
#include "JpegDecoder.h"
#include "LibraryDecoder.h"
#include "PngHeader.h"
#include "Resample.h"
#include "Sniff.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vantorix {

using namespace image;

namespace {

// The file's bytes, in a per-thread buffer reused from picture to picture.
std::string& fileBuffer() {
    thread_local std::string bytes;
    return bytes;
}

// The buffer of a giant file is not kept for the rest of the run, however the decode ends.
struct FileBufferUse {
    ~FileBufferUse() {
        if (fileBuffer().capacity() > (64u << 20))
            std::string().swap(fileBuffer());
    }
};

class ReducerSink : public RowSink {
  public:
    explicit ReducerSink(Reducer& reducer) : m_reducer(reducer) {}
    void addRows(const std::uint8_t* rows, int count) override { m_reducer.addRows(rows, count); }

  private:
    Reducer& m_reducer;
};

} // namespace

struct Picture::Impl {
    std::filesystem::path file;
    std::string name;
    Kind kind = Kind::Other;
    int width = 0;
    int height = 0;
    bool cmykJpeg = false;
    // Pictures in formats other than JPEG and PNG are read whole and decoded from memory.
    std::shared_ptr<const std::string> bytes;

    LibrarySource librarySource() const { return LibrarySource{kind, &name, bytes.get()}; }

    // Decoded at full size and converted to RGBA, then reduced to w x h by the one rule;
    // JPEG strips go to the reducer as they are decoded.
    RgbaImage reduced(int w, int h) const {
        Reducer reducer(width, height, w, h);
        ReducerSink sink(reducer);
        if (kind == Kind::Jpeg && !cmykJpeg) {
            readWhole(file, fileBuffer());
            decodeJpegRows(fileBuffer(), width, height, sink);
        } else {
            decodeWithLibrary(librarySource(), width, height, sink);
        }
        return reducer.finish();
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
    std::string head = readHead(file, kHeadBytes);
    impl->kind = sniff(head);
    switch (impl->kind) {
    case Kind::Jpeg: {
        JpegHeader header;
        std::string whole;
        if (!readJpegHeader(head, header) &&
            (head.size() < kHeadBytes || (readWhole(file, whole), !readJpegHeader(whole, header))))
            throw ImageError("not a readable JPEG: " + impl->name);
        impl->width = header.width;
        impl->height = header.height;
        impl->cmykJpeg = header.cmyk;
        break;
    }
    case Kind::Png:
        std::tie(impl->width, impl->height) = pngSize(head);
        break;
    case Kind::Other: {
        auto bytes = std::make_shared<std::string>(std::move(head));
        if (bytes->size() == kHeadBytes)
            readWhole(file, *bytes);
        std::tie(impl->width, impl->height) = librarySize(*bytes);
        impl->bytes = std::move(bytes);
        break;
    }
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
    const FileBufferUse use;
    return picture.m_impl->reduced(w, h);
}

RgbaImage fittedRgba(const Picture& picture, int boxW, int boxH) {
    checkSize(boxW, boxH);
    const auto& p = *picture.m_impl;
    int w = p.width, h = p.height;
    if (w > boxW || h > boxH) {
        const double factor = std::min(double(boxW) / w, double(boxH) / h);
        w = std::clamp(int(std::lround(w * factor)), 1, boxW);
        h = std::clamp(int(std::lround(h * factor)), 1, boxH);
    }
    const FileBufferUse use;
    return p.reduced(w, h);
}

std::pair<int, int> fitToBoxSize(int w, int h, int wBox, int hBox) {
    const double f1 = double(wBox) / double(w);
    const double f2 = double(hBox) / double(h);
    const double factor = f2 < f1 ? f2 : f1;
    return {int(double(w) * factor), int(double(h) * factor)};
}

RgbaImage resize(const Picture& picture, int wBox, int hBox) {
    const auto& p = *picture.m_impl;
    const auto [nw, nh] = fitToBoxSize(p.width, p.height, wBox, hBox);
    if (nw < 1 || nh < 1)
        return RgbaImage{};
    return previewWithLibrary(p.librarySource(), p.width, p.height, nw, nh);
}

void initImageLibrary(const char* argv0) {
    startLibrary(argv0);
}

void shutdownImageLibrary() {
    stopLibrary();
}

} // namespace vantorix
