/*
 * Reads a PNG's pixel size from the chunk that must follow the 8-byte signature. The chunk's
 * declared length, its name, its CRC-32 and each of its fields are checked before the size is
 * returned, so a damaged header fails here with ImageError.
 */
#include "PngHeader.h"

#include "Picture.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace vantorix::image {

namespace {

// Table-driven CRC-32 in the form PNG uses; the 256-entry table is built once, on the first call.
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

} // namespace

std::pair<int, int> pngSize(std::string_view head) {
    // 33 bytes is 8 of signature, 4 of length, 4 of name, 13 of data and 4 of CRC, so the CRC read
    // at p + 21 ends exactly there.
    if (head.size() < 33)
        throw ImageError("truncated PNG header");
    const auto* p = reinterpret_cast<const unsigned char*>(head.data()) + 8;
    if (bigEndian(p) != 13 || std::memcmp(p + 4, "IHDR", 4) != 0)
        throw ImageError("PNG without IHDR");
    // The CRC covers the name and the data, 4 + 13 = 17 bytes.
    if (crc32(p + 4, 17) != bigEndian(p + 21))
        throw ImageError("PNG header checksum mismatch");
    const std::uint32_t w = bigEndian(p + 8), h = bigEndian(p + 12);
    const int depth = p[16], colour = p[17];
    const bool validDepth =
        (colour == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)) ||
        (colour == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) ||
        ((colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16));
    // p[18] to p[20] are the compression, filter and interlace methods, and only interlace may be
    // 1; the size limits keep both sides within int.
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu || !validDepth || p[18] != 0 || p[19] != 0 ||
        p[20] > 1)
        throw ImageError("invalid PNG header");
    return {int(w), int(h)};
}

} // namespace vantorix::image
