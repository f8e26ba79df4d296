/*
 * Turns what one look at the KP7 finds into the labels and flags the wizard runs on. The observing
 * functions work from plain arguments and return a value, so they read no wizard state; the
 * applying functions take that value and write the state and the captions. The cardIdentified flag
 * closes the loop: it goes into the next observation, and a card is identified only while it is
 * false. cardActionBlocked reads the same captions and flags back to decide whether a card action
 * may start.
 */
#include "app/polling.h"

namespace cw {

namespace {

// These two texts are also markers: cardActionBlocked compares the programmer label with them to
// tell the connection state.
const std::string connectText = "Connect a KRV KP7 to a USB port...";
const std::string detectedText = "KP7 detected on port ";

// The default colour leaves the label's colour as it was, so a label turned red stays red until a
// call names another colour.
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

void firstSightOfCard(Station& station, const PollObservation& seen)
{
    Wizard& w = station.wizard;
    w.CardInserted();
    setLabel(w, ctl::lblCardInsert, "Memory Card detected on Slot A", TextColour::Black);
    w.state.cardIdentified = true;
    if (seen.identification) {
        applyIdentification(station, *seen.identification);
        // A card that could not be identified is tried again on the next tick.
        w.state.cardIdentified = seen.identification->ok;
    }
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
    // Port 0 stands for no programmer. The check then keeps its initial value, so applyPoll has to
    // test the port before the check.
    if (seen.port == 0)
        return seen;
    Programmer kp7(vlp, prompts, seen.port);
    seen.check = kp7.CheckProgrammer();
    const SlotFlags& found = seen.check.cardSlots;
    // Requiring the flag to be false keeps a card that was already identified from being read
    // again on each tick.
    if (seen.check.ok && found.slotACard == 1 && found.otherSlotCard == 0 && !cardIdentified)
        seen.identification = kp7.IdentifyCard(found);
    return seen;
}

// A failed check leaves the slot flags of the last good one in place.
void applyCheck(Wizard& wizard, const CheckResult& check)
{
    if (check.ok) {
        wizard.state.slotACard = check.cardSlots.slotACard;
        wizard.state.otherSlotCard = check.cardSlots.otherSlotCard;
    }
}

// The cases run from no port, through a failed check and two cards, to a single card or none. The
// early returns matter, because the slot flags are fresh only after a good check.
void applyPoll(Station& station, const PollObservation& seen)
{
    Wizard& w = station.wizard;
    w.state.programmerPort = static_cast<int16_t>(seen.port);
    if (seen.port == 0) {
        setLabel(w, ctl::lblConnectKP7, connectText);
        return;
    }
    if (!seen.check.ok) {
        if (const std::optional<PortFailure>& failure = seen.check.portFailure) {
            // The headline replaces the "detected" text, which is how cardActionBlocked later
            // knows that the port did not open.
            setLabel(w, ctl::lblConnectKP7, portFailureHeadline(*failure));
            setLabel(w, ctl::lblCardInsert, portFailureCause(*failure), TextColour::Red);
        } else {
            setLabel(w, ctl::lblCardInsert, "");
            setLabel(w, ctl::lblConnectKP7, connectText);
        }
        // The card may be swapped while the KP7 does not answer, so the next good check identifies
        // it again.
        w.state.cardIdentified = false;
        return;
    }
    applyCheck(w, seen.check);
    setLabel(w, ctl::lblConnectKP7, detectedText + std::to_string(seen.port));
    const bool slotA = w.state.slotACard == 1;
    const bool other = w.state.otherSlotCard == 1;
    if (slotA && other) {
        setLabel(w, ctl::lblCardInsert, "Insert only one Memory card into A", TextColour::Red);
        // Whichever card stays, it is read afresh once the slots are right again.
        w.state.cardIdentified = false;
        return;
    }
    if (slotA && !w.state.cardIdentified)
        firstSightOfCard(station, seen);
    if (!slotA && other && !w.state.cardIdentified) {
        w.controls[ctl::bttnLoadDataset].enabled = true;
        setLabel(w, ctl::lblCardInsert, "Please insert card into slot A", TextColour::Red);
    }
    if (slotA || other || w.state.workingWithoutCard)
        return;
    // This runs on each tick that finds both slots empty, not just on the first, so CardRemoved
    // has to bear being repeated.
    w.CardRemoved();
}

std::optional<std::string> cardActionBlocked(const Wizard& wizard)
{
    const WizardState& state = wizard.state;
    const std::string programmer = wizard.controls.at(ctl::lblConnectKP7).text();
    if (state.programmerPort == 0 || programmer == connectText)
        return connectText;
    // Searching backwards from position 0 makes this a prefix test: "KP7 detected on port 5"
    // passes, whatever the number.
    if (programmer.rfind(detectedText, 0) != 0) // the port did not open; the card label says why
        return programmer + ". " + wizard.controls.at(ctl::lblCardInsert).text();
    if (state.slotACard == 1 && state.otherSlotCard == 0 && state.cardIdentified)
        return std::nullopt;
    const std::string status = wizard.controls.at(ctl::lblCardInsert).text();
    // With the wrong slots filled the card label already says what to do. With a lone card in slot
    // A it does not explain the refusal, so the waiting text below is used.
    if (!status.empty() && (state.slotACard != 1 || state.otherSlotCard != 0))
        return status;
    return std::string("The card in the KP7 has not been identified yet. Please wait a moment and try again.");
}

void applyIdentification(Station& station, const Identification& id)
{
    Wizard& w = station.wizard;
    if (!id.ok && !id.label)
        return; // the port or the SYNC failed before the card was read: nothing changes
    if (id.label)
        setLabel(w, ctl::lblCardInfo, *id.label);
    // Cleared before the result is tested, so a card that could not be identified does not keep
    // the functions offered for the previous one.
    clearFunctionButtons(w);
    if (!id.ok)
        return;
    w.state.cardHeader = id.cardHeader;
    w.state.cardRecords = id.records;
    if (id.packetLogCard)
        w.state.VlpCct_log_card = *id.packetLogCard;
    if (id.counters != CounterSource::None) {
        // The counter source picks the raw buffer that goes with this header, so log and
        // statistics records stay in separate buffers.
        RawRecordBuffer& raw =
            id.counters == CounterSource::Log ? station.logRawRecords : station.statsRawRecords;
        const HeaderRead read =
            ReadCardHeader(id.cardHeader, station.cardLogHeader, station.logRecordSet, raw);
        if (read.enableUpload)
            w.controls[ctl::bttnUpload].enabled = true;
    }
    w.OfferFunctions(id.functions);
}

} // namespace cw
