#pragma once

#include <string_view>

namespace vantorix::image {

// The format as the first bytes of a file tell it, whatever its name says.
enum class Kind { Jpeg, Png, Other };

Kind sniff(std::string_view head);

} // namespace vantorix::image
