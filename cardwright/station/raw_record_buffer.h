// A raw record buffer (logRawRecords, statsRawRecords): the header block of the card followed by the
// records an upload appends, with the position up to which it is filled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cw {

struct RawRecordBuffer {
    std::vector<uint8_t> bytes;
    std::size_t fill = 0;
};

} // namespace cw
