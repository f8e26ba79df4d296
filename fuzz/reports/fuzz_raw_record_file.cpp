// A raw record file of any content: framing, header counters and the decoding of what it holds.
#include "reports/card_log_header.h"
#include "reports/raw_record_file.h"
#include "reports/stats_record.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    cw::RawRecordFile file;
    std::string error;
    if (!cw::parseRawRecordFile({data, size}, file, error))
        return 0;
    if (file.recordCount() > file.announced || file.records.size() % cw::kRecordBlockSize != 0)
        std::abort();
    cw::LogRecordSet set;
    cw::readSensorNames(file.header, set);
    set.records.resize(file.recordCount());
    cw::StatsRecord stats;
    for (std::size_t i = 0; i < file.recordCount(); ++i) {
        cw::decodeLogRecord(file.record(i), set.records[i], set);
        cw::decodeStatsRecord(file.record(i), stats);
    }
    cw::rebuildLogSummary(set);
    // Writing back what was read gives the same records; a short file gains the zero block as a record.
    const std::vector<std::uint8_t> again = cw::rawRecordFileBytes(file.header, file.records);
    cw::RawRecordFile reread;
    if (!cw::parseRawRecordFile(again, reread, error) || reread.records.size() < file.records.size() ||
        !std::equal(file.records.begin(), file.records.end(), reread.records.begin()) ||
        (file.complete() && reread.records != file.records))
        std::abort();
    return 0;
}
