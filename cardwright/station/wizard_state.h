// The fields of the main window that page actions read and set. All start at 0 or false.
#pragma once

#include "compose/update_set.h"

#include <array>
#include <cstdint>
#include <string>

namespace cw {

// The records the identified card holds and nobody has uploaded from it yet: what a write would erase.
struct CardRecords {
    std::string kind;    // "audit-log", "packet-log" or "statistics"; empty when the card holds none
    uint32_t count = 0;

    bool any() const { return count > 0 && !kind.empty(); }
};

struct WizardState {
    int16_t lastPage = 0;
    int16_t updateMode = DatasetUpdateCard;
    bool updateSetLoaded = false;
    bool cardIdentified = false;
    bool workingWithoutCard = false;
    bool smartUpdate = false;
    bool stFile = false; // the TK480ST choice of page 10 (or a TK480ST dataset), read by the SD update file
    bool formatLogData = false;
    bool formatInitialisation = false;
    bool formatPacketLog = false;
    int16_t programmerPort = 0;
    int16_t slotACard = 0;
    int16_t otherSlotCard = 0;
    int16_t DisplayType = 0; // 1 VLP, 2 CCT, 3 MDB, 4 raw
    bool VlpCct_log_card = false;
    std::array<uint8_t, 1024> cardHeader{};
    CardRecords cardRecords; // of the identified card; cleared when it leaves or is written
};

} // namespace cw
