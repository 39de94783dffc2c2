/*
 * Reads file bytes for the image decoders with std::ifstream. Open and read failures become an
 * ImageError that names the file by its raw path bytes.
 */
#include "FileBytes.h"

#include "Picture.h"
#include "platform/Platform.h"

#include <fstream>

namespace vantorix::image {

std::string libraryName(const std::filesystem::path& file) {
    return platform::pathBytes(file);
}

std::string readHead(const std::filesystem::path& file, std::size_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw ImageError("cannot open " + libraryName(file));
    std::string bytes(limit, '\0');
    in.read(bytes.data(), std::streamsize(limit));
    // A short file gives fewer bytes: the string shrinks to what was read, and reaching
    // end-of-file alone is no error.
    bytes.resize(std::size_t(in.gcount()));
    if (in.bad())
        throw ImageError("cannot read " + libraryName(file));
    return bytes;
}

void readWhole(const std::filesystem::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        throw ImageError("cannot open " + libraryName(file));
    // The file is opened at its end, so tellg gives the size; a negative value means the size
    // could not be told.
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

} // namespace vantorix::image
