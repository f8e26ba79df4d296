// The KP7 for one command: its port from the port map, the link library beside the program, the
// programmer checked and the card in it identified.
#pragma once

#include "cli/cli_util.h"
#include "reports/card_log_header.h"
#include "reports/log_record.h"
#include "station/link_binding.h"
#include "station/programmer.h"
#include "base/prompts.h"
#include "station/raw_record_buffer.h"

#include <filesystem>
#include <string>

namespace cw::cli {

struct ProgrammerSession {
    Vlp vlp;
    int port = 0;
    SlotFlags cardSlots;
    std::filesystem::path dataFolder;
    bool missing = false; // OpenSession failed for want of a programmer or a card
};

// Finds and checks the programmer (on COM<port> when port is not 0) and names the data folder; false with
// the reason in error.
bool OpenSession(ProgrammerSession& session, Prompts& prompts, std::string& error, int port = 0);

// Reports a failed OpenSession or IdentifyCard as "KP7: <error>"; returns kExitNoProgrammer when the
// programmer or the card is missing, else kExitFailed.
int sessionError(const Usage& usage, const ProgrammerSession& session, const std::string& error);

// The card in the programmer as identification reads it.
struct IdentifiedCard {
    Identification id;
    CardLogHeader header;
    LogRecordSet set; // the sensor names of the header
    RawRecordBuffer raw;
};

bool IdentifyCard(ProgrammerSession& session, Prompts& prompts, IdentifiedCard& card, std::string& error);

// The records on the card in the programmer that a write would erase; none when the card cannot be read.
CardRecords RecordsOnCard(ProgrammerSession& session, Prompts& prompts);

} // namespace cw::cli
