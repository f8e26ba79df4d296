// One log record block of any length, decoded, summarised and exported as CSV.
#include "reports/log_csv.h"
#include "reports/log_record.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    cw::LogRecordSet set;
    set.records.resize(1);
    cw::decodeLogRecord({data, size}, set.records[0], set);
    const cw::LogRecord& r = set.records[0];
    const bool blank = r.typeName == cw::kBlankRecordName;
    // The decoder's own invariants: one entry per counted sensor (none without primaries or for a blank).
    const std::size_t primaries = blank ? 0 : r.primarySensorCount;
    const std::size_t secondaries = primaries == 0 ? 0 : r.secondarySensorCount;
    if (r.primarySensors.size() != primaries || r.secondarySensors.size() != secondaries ||
        r.noteSamples.size() != 50 * primaries || r.firmware.size() != (blank ? 3 : 16))
        std::abort();
    cw::rebuildLogSummary(set);
    (void)cw::logCsvText(set);
    (void)cw::sensorListNames(set);
    return 0;
}
