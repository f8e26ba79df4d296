#include "station/card_identity.h"

#include <algorithm>
#include <cstring>

namespace cw {

namespace {

constexpr uint8_t classLog = 0x01;
constexpr uint8_t classPacketLog = 0x81;
constexpr uint8_t classWritten = 0x80;
constexpr uint8_t classStatsRecordArea = 0x04;

bool hasMagic(const CardBlock& block)
{
    // The five digits before the magic vary with the card's maker and model; only "KRV CARD" is checked.
    return std::memcmp(block.data() + 6, "KRV CARD", 8) == 0;
}

CardKind classifyWritten(uint8_t type)
{
    switch (type) {
    case 22: return CardKind::Initialisation;
    case 19: return CardKind::Update;
    case 20: return CardKind::OptionUpdate;
    case 21: return CardKind::Statistics;
    default: return CardKind::OtherWritten;
    }
}

} // namespace

CardKind classifyCard(const CardBlock& header)
{
    if (!hasMagic(header))
        return CardKind::Blank;
    switch (header[15]) {
    case classLog: return CardKind::Log;
    case classPacketLog: return CardKind::PacketLog;
    case classWritten: return classifyWritten(header[16]);
    default: return CardKind::Blank;
    }
}

bool isStatsRecordArea(const CardBlock& block) { return hasMagic(block) && block[15] == classStatsRecordArea; }

std::vector<std::string> functionCaptions(FunctionList list)
{
    const std::vector<std::string> formats = {"Format for dataset update card", "Format for option update card",
                                              "Format for VLP packet log (KP7 logger)",
                                              "Format for hostless refill", "Format for initialisation"};
    std::vector<std::string> captions = {"Format for log data"};
    if (list == FunctionList::Log)
        captions.push_back("Upload Log Data");
    else if (list == FunctionList::Statistics)
        captions.push_back("Upload stats collect card");
    captions.insert(captions.end(), formats.begin(), formats.end());
    // The free buttons offer the two formats that would otherwise be unreachable: the standard list has
    // room for both, the other lists for the statistics format.
    captions.push_back("Format for statistics collection card");
    if (list == FunctionList::Standard)
        captions.push_back("Format for  bezel update card");
    return captions;
}

bool headerIsDamaged(const CardLogHeader& counters)
{
    return counters.capacity > maxCardRecords || counters.recordCount > counters.capacity;
}

HeaderRead ReadCardHeader(const CardBlock& header, CardLogHeader& logHeader, LogRecordSet& set,
                          RawRecordBuffer& raw)
{
    HeaderRead read;
    read.counters = parseCardLogHeader(header);
    read.damaged = headerIsDamaged(read.counters);
    logHeader = read.counters;
    readSensorNames(header, set);
    // A wrapped card counts its whole capacity even when the validator's indices have met again, so the
    // upload follows the record count rather than the indices alone.
    read.enableUpload = !read.damaged && read.counters.recordCount > 0;
    const std::size_t records = read.damaged ? 0 : read.counters.recordCount;
    raw.bytes.assign((records + 1) * header.size(), 0);
    std::copy(header.begin(), header.end(), raw.bytes.begin());
    raw.fill = header.size();
    return read;
}

} // namespace cw
