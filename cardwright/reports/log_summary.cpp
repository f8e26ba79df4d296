// What the log reports need beyond single records: the set's summary, record groups and sensor lists.
#include "reports/log_record.h"

#include <algorithm>
#include <unordered_set>

namespace cw {

// Overwrites the summary fields with values counted from the records, blank ones included: one
// blank record sets both maxima to 255 and adds serial 0. The fields go stale when records
// changes, until this runs again.
void rebuildLogSummary(LogRecordSet& set)
{
    set.maxPrimarySensors = 0;
    set.maxSecondarySensors = 0;
    set.serialNumbers.clear();
    std::unordered_set<std::uint32_t> seen;
    for (const LogRecord& r : set.records) {
        set.maxPrimarySensors = std::max<int>(set.maxPrimarySensors, r.primarySensorCount);
        set.maxSecondarySensors = std::max<int>(set.maxSecondarySensors, r.secondarySensorCount);
        // insert reports true only for a serial not met before; the vector keeps the order of
        // first appearance, which the unordered set does not.
        if (seen.insert(r.serialNumber).second)
            set.serialNumbers.push_back(r.serialNumber);
    }
}

bool inRecordGroup(const LogRecord& record, const std::string& group)
{
    // A group text that is neither kShowAllRecords nor a serial number in decimal, such as
    // "Cancel", matches no record.
    return group == kShowAllRecords || group == std::to_string(record.serialNumber);
}

std::vector<std::uint32_t> validatorSerials(const LogRecordSet& set)
{
    std::vector<std::uint32_t> serials;
    std::unordered_set<std::uint32_t> seen;
    for (const LogRecord& r : set.records)
        if (r.typeName != kBlankRecordName && seen.insert(r.serialNumber).second)
            serials.push_back(r.serialNumber);
    return serials;
}

std::vector<std::string> sensorListNames(const LogRecordSet& set)
{
    const std::size_t wanted = static_cast<std::size_t>(std::max(0, set.maxPrimarySensors)) +
                               static_cast<std::size_t>(std::max(0, set.maxSecondarySensors));
    // With maxima of 255 each, wanted is 510, but only the 51 names held are returned.
    const std::size_t count = std::min(wanted, set.sensorNames.size());
    return {set.sensorNames.begin(), set.sensorNames.begin() + static_cast<std::ptrdiff_t>(count)};
}

} // namespace cw
