/*
 * Opens the KP7 for a command and identifies the card in it. OpenSession comes first: it stores
 * the port and the slot flags that IdentifyCard and RecordsOnCard work with. Each step makes its
 * own Programmer over the session's one Vlp.
 */
#include "cli/programmer_session.h"

#include "station/card_identity.h"
#include "station/port_discovery.h"
#include "app/startup.h"

namespace cw::cli {

bool OpenSession(ProgrammerSession& session, Prompts& prompts, std::string& error, int port)
{
    const DataFolder folder = prepareDataFolder(applicationDataFolder());
    if (!folder.error.empty()) {
        error = "the data folder " + folder.path.string() + " cannot be used: " + folder.error;
        return false;
    }
    session.dataFolder = folder.path;
    session.port = port != 0 ? port : programmerPort(systemSerialPorts());
    // Set ahead of the port, programmer and card checks, so their early returns leave it true and
    // sessionError picks kExitNoProgrammer. A data folder failure returns before this and, in a
    // new session, gives kExitFailed.
    session.missing = true;
    if (session.port == 0) {
        error = "no KP7 programmer port found";
        return false;
    }
    const CheckResult check = Programmer(session.vlp, prompts, session.port).CheckProgrammer();
    if (!check.ok) {
        error = check.portFailure ? portFailureMessage(*check.portFailure)
                                  : "the KP7 programmer on COM" + std::to_string(session.port) + " does not answer";
        return false;
    }
    session.cardSlots = check.cardSlots;
    // A card in either slot is enough to go on.
    if (session.cardSlots.slotACard != 1 && session.cardSlots.otherSlotCard != 1) {
        error = "no card in the programmer";
        return false;
    }
    session.missing = false;
    return true;
}

int sessionError(const Usage& usage, const ProgrammerSession& session, const std::string& error)
{
    fileError(usage, "KP7", error);
    return session.missing ? kExitNoProgrammer : kExitFailed;
}

bool IdentifyCard(ProgrammerSession& session, Prompts& prompts, IdentifiedCard& card, std::string& error)
{
    card.id = Programmer(session.vlp, prompts, session.port).IdentifyCard(session.cardSlots);
    if (!card.id.ok) {
        error = "the card could not be identified";
        return false;
    }
    // A card can be identified and still carry no counters; it is refused here, before its header
    // is read into the result.
    if (card.id.counters == CounterSource::None) {
        error = "the card is not a log or statistics card (" + card.id.label.value_or("unknown card") + ")";
        return false;
    }
    ReadCardHeader(card.id.cardHeader, card.header, card.set, card.raw);
    return true;
}

CardRecords RecordsOnCard(ProgrammerSession& session, Prompts& prompts)
{
    const Identification id = Programmer(session.vlp, prompts, session.port).IdentifyCard(session.cardSlots);
    return id.ok ? id.records : CardRecords{};
}

} // namespace cw::cli
