// Any written bytes or received frame: the log formatter reads only the bytes it was given.
#include "vlplink/monitor_format.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    const std::tm when{};
    vlp::TransmitEntry(bytes.data(), bytes.size(), 7, when, 3);
    vlp::ReceivedEntry(bytes.data(), bytes.size(), size % 2 == 0, 3);
    vlp::EventTexts(bytes.data(), bytes.size());
    return 0;
}
