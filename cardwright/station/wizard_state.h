// The fields of the main window that page actions read and set. All start at 0 or false.
#pragma once

#include <array>
#include <cstdint>

namespace cw {

enum UpdateMode : int16_t { DatasetUpdateCard = 0, SdUpdateFile = 1, BezelUpdateCard = 2 };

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
};

} // namespace cw
