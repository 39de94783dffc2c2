/*
 * Tells JPEG from PNG from anything else by comparing the first bytes with each format's fixed
 * signature; a head too short for a signature falls to Other.
 */
#include "Sniff.h"

#include <algorithm>

namespace vantorix::image {

Kind sniff(std::string_view head) {
    const auto* m = reinterpret_cast<const unsigned char*>(head.data());
    if (head.size() >= 3 && m[0] == 0xFF && m[1] == 0xD8 && m[2] == 0xFF)
        return Kind::Jpeg;
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (head.size() >= 8 && std::equal(m, m + 8, png))
        return Kind::Png;
    return Kind::Other;
}

} // namespace vantorix::image
