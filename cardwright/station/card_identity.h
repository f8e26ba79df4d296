// What the header block of a card says it is, and the counters of log and statistics cards.
#pragma once

#include "reports/card_log_header.h"
#include "reports/log_record.h"
#include "station/raw_record_buffer.h"
#include "vlplink/protocol.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cw {

using CardBlock = std::array<uint8_t, 1024>;

// Card memory windows of the two slots and the record area of a statistics card.
constexpr uint32_t slotABase = vlp::protocol::kSlotAWindow;
constexpr uint32_t otherSlotBase = vlp::protocol::kOtherSlotWindow;
constexpr uint32_t statsAreaOffset = 20480;
// The capacity a formatted card announces; a header beyond it cannot be trusted to size anything.
constexpr uint32_t maxCardRecords = 8190;

enum class CardKind { Blank, Log, PacketLog, Initialisation, Update, OptionUpdate, Statistics, OtherWritten };

CardKind classifyCard(const CardBlock& header);

// The header of a statistics card's record area: "KRV CARD" and class 0x04. It is the last part of the card
// that the format writes, so a card without it holds no counters, only what the card held before.
bool isStatsRecordArea(const CardBlock& block);

enum class FunctionList { Standard, Log, Statistics };
std::vector<std::string> functionCaptions(FunctionList list);

// The counters and sensor names of a log or statistics header, and the raw buffer prepared for an upload.
struct HeaderRead {
    CardLogHeader counters;
    bool damaged = false;       // counters that cannot be right: nothing is sized from them
    bool enableUpload = false;  // the header counts records and is not damaged
};

// Fills logHeader, the sensor names and the raw buffer ((recordCount + 1) x 1024 bytes, the header block
// first, filled to 1024). A damaged header leaves the buffer at its header block alone.
HeaderRead ReadCardHeader(const CardBlock& header, CardLogHeader& logHeader, LogRecordSet& set,
                          RawRecordBuffer& raw);

bool headerIsDamaged(const CardLogHeader& counters);

} // namespace cw
