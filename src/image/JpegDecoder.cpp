#include "JpegDecoder.h"

#include "Picture.h"

#include <turbojpeg.h>

#include <string>

namespace vantorix::image {

namespace {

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

const unsigned char* data(std::string_view bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

} // namespace

bool readJpegHeader(std::string_view bytes, JpegHeader& header) {
    int subsampling = 0, colourspace = 0;
    // A header cut short inside a long APP segment can "succeed" with no frame: 0 x 0.
    if (tjDecompressHeader3(turbo(), data(bytes), bytes.size(), &header.width, &header.height, &subsampling,
                            &colourspace) != 0 ||
        header.width <= 0 || header.height <= 0)
        return false;
    header.cmyk = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
    return true;
}

void decodeJpeg(std::string_view bytes, int width, int height, std::uint8_t* out) {
    JpegHeader header;
    if (!readJpegHeader(bytes, header))
        throw ImageError(tjGetErrorStr2(turbo()));
    if (header.width != width || header.height != height)
        throw ImageError("the picture changed while it was read");
    // Flags 0: the accurate integer DCT and smooth upsampling, as common decoders default.
    if (tjDecompress2(turbo(), data(bytes), bytes.size(), out, width, 0, height, TJPF_RGBA, 0) != 0) {
        // Warnings (stray bytes, odd markers) still give a whole picture; a file that ends
        // early does not.
        const std::string why = tjGetErrorStr2(turbo());
        if (tjGetErrorCode(turbo()) != TJERR_WARNING || why.find("Premature end") != std::string::npos)
            throw ImageError(why);
    }
}

} // namespace vantorix::image
