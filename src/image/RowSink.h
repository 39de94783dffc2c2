#pragma once

#include <cstdint>

namespace vantorix::image {

// Receives decoded rows: `count` rows of width RGBA pixels each, top to bottom, packed.
class RowSink {
  public:
    virtual ~RowSink() = default;
    virtual void addRows(const std::uint8_t* rows, int count) = 0;
};

} // namespace vantorix::image
