// Small log record sets built in code, with type names and detail texts as the decoder sets them.
#pragma once

#include "reports/log_record.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace cw::test {

// The fields a test may vary, with defaults for the rest. Designated initializers must keep this
// order, as in {.type = 0, .eventCode = 13, .serial = 7002}.
struct RecordFields {
    std::uint8_t type = 9;
    std::uint8_t eventCode = 0;
    std::uint32_t serial = 5001;
    std::string dataset = "EUR01002";
    std::int32_t multiplier = 1;
};

inline LogRecord makeRecord(const RecordFields& fields)
{
    LogRecord r;
    r.timeIndex = 1000;
    r.serialNumber = fields.serial;
    r.firmware = "TK100-EUR 1.23  ";
    r.dataset = fields.dataset;
    r.interfaceName = "SSP  ";
    r.valueMultiplier = fields.multiplier;
    r.channelValues = {1, 5, 10, 0, 20, 50, 100, 200};
    r.recordType = fields.type;
    r.typeName = recordTypeName(fields.type);
    r.eventCode = fields.eventCode;
    // recordDetail is given the record itself, so the fields it may draw on are filled in before
    // this call.
    r.detail = recordDetail(r);
    return r;
}

// Time index, serial number and dip switch keep the defaults of LogRecord.
inline LogRecord blankRecord()
{
    LogRecord r;
    r.firmware = r.dataset = r.interfaceName = "N/A";
    r.typeName = kBlankRecordName;
    r.detail = "N/A";
    r.valueMultiplier = 255;
    r.recordType = r.eventCode = 255;
    r.channelValues.fill(255);
    return r;
}

inline LogRecordSet makeSet(std::initializer_list<RecordFields> rows)
{
    LogRecordSet set;
    for (const RecordFields& s : rows)
        set.records.push_back(makeRecord(s));
    // Runs once the rows are in. A record pushed onto the set later is not in the summary, so a
    // test that adds one updates serialNumbers itself where it matters.
    rebuildLogSummary(set);
    return set;
}

} // namespace cw::test
