// The saved payout options file (.cop) reader on any bytes: it must stay inside them, and what it reads
// must survive being written and read again.
#include "compose/payout_options_file.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    cw::PayoutDeviceTable table = cw::PayoutStartValues();
    cw::DecodePayoutOptions(std::span(data, size), table);
    cw::PayoutDeviceTable again = cw::PayoutStartValues();
    cw::DecodePayoutOptions(cw::EncodePayoutOptions(table), again);
    if (again != table)
        std::abort();
    return 0;
}
