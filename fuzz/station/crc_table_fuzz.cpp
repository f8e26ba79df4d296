// tables.crc text of any shape: a table comes back only with every byte in range, else a reason.
#include "cards/crc_table.h"

#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
    const cw::CrcTableLoad load = cw::parseCrcTable(text, "tables.crc");
    if (load.table.has_value() == !load.error.empty())
        std::abort();
    return 0;
}
