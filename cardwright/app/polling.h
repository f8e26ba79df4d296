// One tick of the card polling, split in two: observeProgrammer talks to the KP7 on the worker thread and
// returns what it saw; applyPoll updates the page-0 labels, the wizard and the card sets on the
// user-interface thread.
#pragma once

#include "station/port_discovery.h"
#include "station/programmer.h"
#include "app/station.h"

#include <optional>
#include <vector>

namespace cw {

struct PollObservation {
    int port = 0;
    CheckResult check;
    std::optional<Identification> identification; // run on the first tick that sees a lone card in slot A
};

// cardIdentified: the wizard's flag when the tick was posted.
PollObservation observeProgrammer(Vlp& vlp, Prompts& prompts, const std::vector<SerialPortValue>& ports,
                                  bool cardIdentified);

// The same on a port given by the caller instead of the one discovery finds.
PollObservation observePort(Vlp& vlp, Prompts& prompts, int port, bool cardIdentified);

void applyPoll(Station& station, const PollObservation& seen);

// Writes an identification to lblCardInfo, the function list, cardHeader and the counter sets.
void applyIdentification(Station& station, const Identification& id);

// Why a card action may not run now, or nothing when it may: the polling must see exactly one card,
// in slot A, and have identified it. The reason is the status text the user sees on page 0.
std::optional<std::string> cardActionBlocked(const Wizard& wizard);

// The slot flags of a programmer check (the tick's or Prev's).
void applyCheck(Wizard& wizard, const CheckResult& check);

} // namespace cw
