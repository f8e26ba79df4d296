/*
 * Runs the station's polling against a simulated programmer and checks what the wizard shows and
 * remembers. A tick observes the programmer and its card slots, then applies the observation to a
 * Station, whose labels, buttons, page and record buffers the tests read. The identified flag left
 * by one tick is an input of the next, so results depend on the sequence of ticks. Tests change
 * cards or faults between ticks, since the station notices nothing until it is polled.
 */
#include "station/kp7_fixture.h"
#include "app/polling.h"

namespace cw {
namespace {

using test::logHeader;
using Slot = kp7sim::Slot;

class Polling : public test::Kp7 {
protected:
    void tick() { tickOn(*current); }
    void tickOn(Station& s)
    {
        // Passing the flag back in is what keeps an identified card from being read again on later
        // ticks.
        applyPoll(s, observeProgrammer(vlp, prompts, systemSerialPorts(), s.wizard.state.cardIdentified));
    }
    std::string label(const char* name) { return current->wizard.controls.at(name).text(); }
    TextColour colour(const char* name) { return current->wizard.controls.at(name).colour; }

    std::unique_ptr<Station> current = std::make_unique<Station>();
    // Bound once to the first Station, so it must be declared after current, and a test that
    // replaces current has to go through current instead.
    Station& station = *current;
};

TEST_F(Polling, TheSixStatesOfTheStation)
{
    // The four flags set up the simulator: a port listed in the port map, a programmer that
    // replies, and a card in slot A or the other slot. The remaining fields are what one tick must
    // show.
    struct State {
        const char* name;
        bool programmer, answers, cardA, cardOther;
        std::string connect, insert;
        TextColour colour;
        bool identified;
    };
    const std::string detected = "KP7 detected on port 7";
    const std::string connect = "Connect a KRV KP7 to a USB port...";
    const State states[] = {
        {"no programmer", false, true, false, false, connect, "", TextColour::Default, false},
        {"silent", true, false, true, false, connect, "", TextColour::Default, false},
        {"no card", true, true, false, false, detected, "Insert a memory card into KP7..", TextColour::Red, false},
        {"other slot only", true, true, false, true, detected, "Please insert card into slot A", TextColour::Red,
         false},
        {"two cards", true, true, true, true, detected, "Insert only one Memory card into A", TextColour::Red, false},
        {"slot A", true, true, true, false, detected, "Memory Card detected on Slot A", TextColour::Black, true},
    };
    for (const State& s : states) {
        SCOPED_TRACE(s.name);
        // A new Station for each row, so that a card identified in one row cannot carry over into
        // the next.
        current = std::make_unique<Station>();
        if (s.programmer)
            sim.WritePortMap(portMap().string(), kPort);
        else
            test::WriteFile(portMap(), {});
        sim.RemoveCard(Slot::A);
        sim.RemoveCard(Slot::Other);
        if (s.cardA)
            insertA(logHeader(0x01, 8190, 0, 0, 5));
        if (s.cardOther)
            insertOther(CardBlock{});
        // Drops a fault an earlier row may have left unused, which would otherwise silence this
        // row's programmer.
        sim.ClearFaults();
        if (!s.answers)
            sim.InjectFault(kp7sim::Fault::NoReply, 1);
        tick();
        EXPECT_EQ(label("lblConnectKP7"), s.connect);
        EXPECT_EQ(label("lblCardInsert"), s.insert);
        EXPECT_EQ(colour("lblCardInsert"), s.colour);
        EXPECT_EQ(current->wizard.state.cardIdentified, s.identified);
        // A silent programmer still has its port recorded, although the label asks for a
        // connection just as it does with no programmer at all.
        EXPECT_EQ(current->wizard.state.programmerPort, s.programmer ? kPort : 0);
        EXPECT_EQ(label("lblCardInfo"), s.identified ? "Log Data Card found. Card contains 5 records" : "");
        // Card actions run only in the last state, and say why not in the others.
        EXPECT_EQ(cardActionBlocked(current->wizard),
                  s.identified ? std::nullopt : std::optional<std::string>(s.programmer && s.answers ? s.insert : connect));
        // The port must be free again after every tick, whichever state was found.
        EXPECT_TRUE(PortReleased());
    }
    // These states are told through the labels alone; polling that opened a dialog would do so
    // again on each tick.
    EXPECT_TRUE(prompts.calls.empty());
}

// A second card beside an identified one blocks every card action; once the slots are right again the
// card in slot A is read afresh, so a card swapped in meanwhile is never mistaken for the first.
TEST_F(Polling, ASecondCardForgetsTheIdentifiedOne)
{
    insertA(logHeader(0x01, 8190, 0, 0, 5));
    tick();
    ASSERT_EQ(cardActionBlocked(station.wizard), std::nullopt);
    insertOther(CardBlock{});
    tick();
    EXPECT_FALSE(station.wizard.state.cardIdentified);
    EXPECT_EQ(cardActionBlocked(station.wizard), "Insert only one Memory card into A");
    sim.RemoveCard(Slot::Other);
    // The card is swapped before the next tick, so no poll ever sees slot A empty. Only the flag
    // cleared by the two-card tick causes the new read that turns 5 records into 9.
    insertA(logHeader(0x01, 8190, 0, 0, 9));
    tick();
    EXPECT_TRUE(station.wizard.state.cardIdentified);
    EXPECT_EQ(label("lblCardInfo"), "Log Data Card found. Card contains 9 records");
    EXPECT_EQ(station.cardLogHeader.recordCount, 9u);
    EXPECT_EQ(cardActionBlocked(station.wizard), std::nullopt);
}

TEST_F(Polling, IdentificationFillsThePageAndTheSets)
{
    const CardBlock header = logHeader(0x81, 8190, 0, 0, 4).text(test::sensorNameOffset(2), "Width");
    insertA(header);
    tick();
    const WizardState& state = station.wizard.state;
    EXPECT_TRUE(state.VlpCct_log_card);
    EXPECT_EQ(state.lastPage, 1);
    EXPECT_EQ(state.cardHeader, header);
    EXPECT_TRUE(station.wizard.controls.at(ctl::next).enabled);
    EXPECT_TRUE(station.wizard.controls.at("bttnUpload").enabled);
    EXPECT_TRUE(station.wizard.controls.at("bttnLoadDataset").enabled);
    EXPECT_EQ(station.cardLogHeader.recordCount, 4u);
    // One header block plus the 4 announced records, 1024 bytes each: 5120 bytes, sized before any
    // record is uploaded.
    EXPECT_EQ(station.logRawRecords.bytes.size(), 5u * 1024);
    EXPECT_EQ(station.logRecordSet.sensorNames[2].substr(0, 5), "Width");
    EXPECT_EQ(label("optionSelect1"), "Upload Log Data");

    // Counts memory reads around a second tick with the same card; an unchanged count shows the
    // header was not fetched again.
    const int reads = sim.CommandsReceived(kp7sim::CommandKind::MemoryRead);
    tick();
    EXPECT_EQ(sim.CommandsReceived(kp7sim::CommandKind::MemoryRead), reads) << "identified once per card";
}

TEST_F(Polling, StatisticsCardFillsTheStatisticsBuffer)
{
    // The log header sits at 20480, which is 20 blocks of 1024, behind the written header at 0.
    // Its 20 records plus the header itself give the 21 blocks expected in the statistics buffer,
    // and the log buffer stays empty.
    insert(Slot::A, {{0, test::writtenHeader(21)}, {20480, logHeader(0x04, 8190, 0, 0, 20, "17235 KRV CARD")}},
           "slot-a");
    tick();
    EXPECT_EQ(station.statsRawRecords.bytes.size(), 21u * 1024);
    EXPECT_EQ(station.statsRawRecords.bytes[15], 0x04);
    EXPECT_TRUE(station.logRawRecords.bytes.empty());
    EXPECT_EQ(label("optionSelect1"), "Upload stats collect card");
}

TEST_F(Polling, RemovingTheCardReturnsToPageZeroUnlessWorkingWithoutCard)
{
    insertA(logHeader(0x01, 8190, 0, 0, 5));
    tick();
    Wizard& w = station.wizard;
    w.NextPage();
    w.SelectFunction(1);
    w.NextPage();
    ASSERT_EQ(w.currentPage(), 3);

    sim.RemoveCard(Slot::A);
    tick();
    EXPECT_EQ(w.currentPage(), 0);
    EXPECT_FALSE(w.controls.at(ctl::next).enabled);
    EXPECT_FALSE(w.controls.at(ctl::prev).enabled);
    EXPECT_FALSE(w.state.cardIdentified);
    EXPECT_EQ(label("lblCardInfo"), "");

    // After an import of a saved log the pages stay where they are.
    w.setCurrentPage(3);
    w.state.workingWithoutCard = true;
    tick();
    EXPECT_EQ(w.currentPage(), 3);
}

TEST_F(Polling, ReinsertedCardIsIdentifiedAfresh)
{
    insertA(logHeader(0x01, 8190, 0, 0, 5));
    tick();
    sim.RemoveCard(Slot::A);
    // This tick with an empty slot clears the identified flag; without it the erased card would be
    // taken for the one already read.
    tick();
    CardBlock erased;
    erased.fill(0xFF);
    insertA(erased);
    tick();
    EXPECT_EQ(label("lblCardInfo"), "Blank Card Found");
    EXPECT_EQ(label("optionSelect1"), "Format for dataset update card");
}

TEST_F(Polling, OldFirmwareRepeatsItsMessageOnEveryTick)
{
    // Each tick adds its own prompt, so two ticks give two calls, and the label stays the same as
    // with no programmer connected.
    sim.SetFirmwareVersion(102);
    tick();
    tick();
    EXPECT_EQ(prompts.calls.size(), 2u);
    EXPECT_EQ(label("lblConnectKP7"), "Connect a KRV KP7 to a USB port...");
}

TEST_F(Polling, AnUnreadableCardIsTriedAgainOnTheNextTick)
{
    insertA(logHeader(0x01, 8190, 0, 0, 5));
    // The single fault hits only memory reads, so the card is still detected and just its header
    // fails. The flag stays false, which makes the second tick read again, now with the fault used
    // up.
    sim.InjectFault(kp7sim::Fault::NoReply, 1, kp7sim::CommandKind::MemoryRead);
    tick();
    EXPECT_EQ(label("lblCardInfo"), "Card could not be read");
    EXPECT_FALSE(station.wizard.state.cardIdentified);
    EXPECT_FALSE(station.wizard.controls.at(ctl::next).enabled);
    tick();
    EXPECT_EQ(label("lblCardInfo"), "Log Data Card found. Card contains 5 records");
    EXPECT_TRUE(station.wizard.state.cardIdentified);
}

} // namespace
} // namespace cw
