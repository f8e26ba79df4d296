/*
 * Splits each polling tick into looking and acting. observePort talks to the programmer and
 * returns a PollObservation without touching the wizard; applyPoll then turns that observation
 * into labels, buttons and page changes. The wizard's cardIdentified flag links the ticks: given
 * to the next observation, it keeps a card that is already identified from being identified again.
 * applyIdentification fills in what the card itself told, down to the functions offered.
 */
#include "station/polling.h"

namespace cw {

namespace {

const std::string connectText = "Connect a KRV KP7 to a USB port...";

// TextColour::Default means "leave the colour alone", not "reset it": a label turned red stays red
// until a call names another colour.
void setLabel(Wizard& wizard, const std::string& name, const std::string& text,
              TextColour colour = TextColour::Default)
{
    Control& label = wizard.controls[name];
    label.caption = text;
    if (colour != TextColour::Default)
        label.colour = colour;
}

void clearFunctionButtons(Wizard& wizard)
{
    for (int i = 0; i < functionButtonCount; ++i) {
        Control& button = wizard.controls[indexed(ctl::optionSelect, i)];
        button.visible = false;
        button.caption = "";
    }
}

// Runs while a card in slot A is not yet identified, so it can run on several ticks for the same
// card. Without an identification in the observation the card still counts as identified.
void firstSightOfCard(Station& station, const PollObservation& seen)
{
    Wizard& w = station.wizard;
    w.controls["bttnLoadDataset"].enabled = true;
    setLabel(w, "lblCardInsert", "Memory Card detected on Slot A", TextColour::Black);
    if (w.state.updateSetLoaded) {
        w.controls["bttnUpdateCard"].enabled = true;
        if (w.currentPage() < w.state.lastPage)
            w.setNext(true);
    }
    w.state.cardIdentified = true;
    if (seen.identification) {
        applyIdentification(station, *seen.identification);
        // A card that could not be identified is tried again on the next tick.
        w.state.cardIdentified = seen.identification->ok;
    }
}

// Takes the wizard back to its first page and clears cardIdentified, so that the next card
// inserted is identified afresh.
void noCardLeft(Wizard& w)
{
    setLabel(w, "lblCardInfo", "");
    setLabel(w, "lblCardInsert", "Insert a memory card into KP7..", TextColour::Red);
    w.controls["bttnLoadDataset"].enabled = false;
    w.controls["bttnUpdateCard"].enabled = false;
    w.setPrev(false);
    w.setNext(false);
    w.setCurrentPage(0);
    w.state.cardIdentified = false;
}

} // namespace

PollObservation observeProgrammer(Vlp& vlp, Prompts& prompts, const std::vector<SerialPortValue>& ports,
                                  bool cardIdentified)
{
    return observePort(vlp, prompts, programmerPort(ports), cardIdentified);
}

PollObservation observePort(Vlp& vlp, Prompts& prompts, int port, bool cardIdentified)
{
    PollObservation seen;
    seen.port = port;
    // Port 0 means that no programmer was found, so nothing is opened.
    if (seen.port == 0)
        return seen;
    Programmer kp7(vlp, prompts, seen.port);
    seen.check = kp7.CheckProgrammer();
    const SlotFlags& found = seen.check.cardSlots;
    // Only a lone card in slot A is identified; with a second card present the user is first asked
    // to remove one.
    if (seen.check.ok && found.slotACard == 1 && found.otherSlotCard == 0 && !cardIdentified)
        seen.identification = kp7.IdentifyCard(found);
    return seen;
}

void applyCheck(Wizard& wizard, const CheckResult& check)
{
    // A failed check carries no usable slot flags, so the last known ones are kept.
    if (check.ok) {
        wizard.state.slotACard = check.cardSlots.slotACard;
        wizard.state.otherSlotCard = check.cardSlots.otherSlotCard;
    }
}

void applyPoll(Station& station, const PollObservation& seen)
{
    Wizard& w = station.wizard;
    w.state.programmerPort = static_cast<int16_t>(seen.port);
    if (seen.port == 0) {
        setLabel(w, "lblConnectKP7", connectText);
        return;
    }
    // Forgetting the card here makes it be identified again once the programmer answers, as it may
    // have been changed meanwhile.
    if (!seen.check.ok) {
        setLabel(w, "lblCardInsert", "");
        setLabel(w, "lblConnectKP7", connectText);
        w.state.cardIdentified = false;
        return;
    }
    applyCheck(w, seen.check);
    setLabel(w, "lblConnectKP7", "KP7 detected on port " + std::to_string(seen.port));
    const bool slotA = w.state.slotACard == 1;
    const bool other = w.state.otherSlotCard == 1;
    // Returns before the card handling below, so no card is identified or forgotten while both
    // slots are filled.
    if (slotA && other) {
        setLabel(w, "lblCardInsert", "Insert only one Memory card into A", TextColour::Red);
        return;
    }
    if (slotA && !w.state.cardIdentified)
        firstSightOfCard(station, seen);
    if (!slotA && other && !w.state.cardIdentified) {
        w.controls["bttnLoadDataset"].enabled = true;
        setLabel(w, "lblCardInsert", "Please insert card into slot A", TextColour::Red);
    }
    // The wizard is reset only when both slots are empty and the user has not chosen to work
    // without a card.
    if (slotA || other || w.state.workingWithoutCard)
        return;
    noCardLeft(w);
}

void applyIdentification(Station& station, const Identification& id)
{
    Wizard& w = station.wizard;
    if (!id.ok && !id.label)
        return; // the port or the SYNC failed before the card was read: nothing changes
    if (id.label)
        setLabel(w, "lblCardInfo", *id.label);
    // Cleared before the test of ok, so a card that gave a label but failed to identify does not
    // keep the buttons of the card before it.
    clearFunctionButtons(w);
    if (!id.ok)
        return;
    w.state.cardHeader = id.cardHeader;
    if (id.packetLogCard)
        w.state.VlpCct_log_card = *id.packetLogCard;
    if (id.counters != CounterSource::None) {
        // The kind of counters picks the buffer that ReadCardHeader prepares, which keeps log and
        // statistics records apart.
        RawRecordBuffer& raw =
            id.counters == CounterSource::Log ? station.logRawRecords : station.statsRawRecords;
        const HeaderRead read =
            ReadCardHeader(id.cardHeader, station.cardLogHeader, station.logRecordSet, raw);
        if (read.enableUpload)
            w.controls["bttnUpload"].enabled = true;
    }
    w.OfferFunctions(id.functions);
}

} // namespace cw
