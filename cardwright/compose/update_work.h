// The update being composed for the whole run: the loaded dataset or bezel file, its dataset as the update
// pages edit it, the bezel settings, the payout devices and the interface options. The program's Station
// holds one; the update pages' views and the update-card build read and change it.
#pragma once

#include "compose/bezel_settings.h"
#include "compose/dataset_model.h"
#include "compose/interface_page.h"
#include "compose/payout_devices.h"
#include "compose/update_set.h"

#include <string>

namespace cw {

struct UpdateWork {
    UpdateSet updateSet;  // the loaded dataset or bezel file
    DatasetModel dataset; // its note dataset as the update pages edit it
    BezelSettings bezel;  // page 8's bezel colours and behaviour, for every update card
    PayoutDeviceTable payoutDevices = PayoutStartValues(); // "CC1" payout devices; a new load keeps them
    InterfacePage interfacePage; // page 7: the chosen interface and its options
    std::string cardInterface;   // the interface of the last update card built; "No Change" keeps it
};

} // namespace cw
