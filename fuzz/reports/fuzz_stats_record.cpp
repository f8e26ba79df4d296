// One statistics record block of any length, decoded and written as JSON.
#include "reports/stats_record.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    cw::StatsRecordSet set;
    set.statsRecords.resize(1);
    cw::decodeStatsRecord({data, size}, set.statsRecords[0]);
    const cw::StatsRecord& r = set.statsRecords[0];
    if (r.primarySensors.size() != r.primarySensorCount || r.secondarySensors.size() != r.secondarySensorCount)
        std::abort();
    const std::string json = cw::statsRecordSetToJson(set);
    // Texts are escaped: no raw control character may reach the JSON text.
    for (char c : json)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n')
            std::abort();
    return 0;
}
