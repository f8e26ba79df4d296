// Any element widths: the decoder stays inside its input and its outputs.
#include "vlplink/vlplink.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> widths(data, data + std::min<size_t>(size, 255));
    uint8_t digits[255];
    uint8_t classes[255];
    uint8_t count = 0;
    const int32_t result =
        ProcessBarCodeData(widths.data(), static_cast<int32_t>(widths.size()), digits, &count, classes);
    if (result < 0x100 || result > 0x103 || (result != 0x100 && result != 0x103 && count != 0))
        __builtin_trap();
    return 0;
}
