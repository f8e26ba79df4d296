#include "station/record_upload_order.h"

namespace cw {

std::vector<uint32_t> UploadOrder(const CardLogHeader& header, uint32_t count)
{
    std::vector<uint32_t> order;
    order.reserve(count);
    uint32_t i = header.firstIndex;
    for (uint32_t h = 0; h < count; ++h) {
        // Tested before each read, so that a wrapped card whose last write filled its last record
        // (firstIndex = capacity) is read from record 1 rather than from past its end.
        if (header.wrapped != 0 && i >= count)
            i = 0;
        order.push_back(i + 1);
        ++i;
    }
    return order;
}

} // namespace cw
