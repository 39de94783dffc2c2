/*
 * Decodes JPEG in two steps. TurboJPEG reads the header for the size and colour space, then
 * libjpeg decodes RGBA pixels in 16-row strips handed to a RowSink. Fatal libjpeg errors longjmp
 * back into decodeStrips, and the caller throws their message as ImageError. The caller passes the
 * header's width and height, which the decode checks again.
 */
#include "JpegDecoder.h"

#include "Picture.h"

#include <turbojpeg.h>
// clang-format off
#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <vector>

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
    // Each thread gets one TurboJPEG handle, made on first use and destroyed when the thread ends.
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

namespace {

// libjpeg reports fatal errors by longjmp; warnings arrive here too.
struct ErrorManager {
    // pub must stay first: libjpeg holds a pointer to it, and the callbacks cast that pointer back
    // to the whole ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool endedEarly = false;
    char message[JMSG_LENGTH_MAX] = {};
};

void onError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (stray bytes, odd markers) still give a whole picture; a file that ends early
// does not.
void onMessage(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    // A level of -1 is a warning; only the early-end warning is recorded, and the rest are
    // ignored.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        errors->endedEarly = true;
}

constexpr int kStripRows = 16;

// No object with a destructor lives in this frame: libjpeg's errors longjmp out of it.
bool decodeStrips(const unsigned char* bytes, std::size_t size, int width, int height, std::uint8_t* strip,
                  RowSink& sink, ErrorManager& errors) {
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = onError;
    errors.pub.emit_message = onMessage;
    // setjmp returns nonzero when onError jumps back. The struct is then destroyed here, and the
    // formatted message stays in errors.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_RGBA;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    jpeg_start_decompress(&info);
    // The strip buffer was sized from the caller's width, so any other output size would overrun
    // it.
    if (int(info.output_width) != width || int(info.output_height) != height || info.output_components != 4) {
        std::snprintf(errors.message, sizeof errors.message, "the picture changed while it was read");
        jpeg_destroy_decompress(&info);
        return false;
    }
    const std::size_t rowBytes = std::size_t(width) * 4;
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[kStripRows];
        const int wanted = std::min<int>(kStripRows, int(info.output_height - info.output_scanline));
        for (int i = 0; i < wanted; ++i)
            rows[i] = strip + std::size_t(i) * rowBytes;
        int got = 0;
        // jpeg_read_scanlines may return fewer rows than asked, so it is called until the strip is
        // full; a 40-row picture gives strips of 16, 16 and 8.
        while (got < wanted)
            got += int(jpeg_read_scanlines(&info, rows + got, JDIMENSION(wanted - got)));
        sink.addRows(strip, got);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

void decodeJpegRows(std::string_view bytes, int width, int height, RowSink& sink) {
    thread_local std::vector<std::uint8_t> strip;
    // The buffer is width*4*16 bytes, so a picture 1000 pixels wide needs 64000 bytes; it is kept
    // per thread and resized on each call.
    strip.resize(std::size_t(width) * 4 * kStripRows);
    ErrorManager errors;
    if (!decodeStrips(data(bytes), bytes.size(), width, height, strip.data(), sink, errors))
        throw ImageError(errors.message);
    // libjpeg pads a truncated file and only warns, so the early end is refused after the decode
    // finishes.
    if (errors.endedEarly)
        throw ImageError("Premature end of JPEG file");
}

} // namespace vantorix::image
