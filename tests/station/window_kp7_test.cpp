/*
 * Runs the main window against a simulated KP7 and checks what its labels, buttons and prompts
 * show as a card comes and goes, the programmer falls silent or its port does not open. A test
 * changes the simulator, the port map or the wizard, lets a tick run and reads the widgets by
 * object name. Ticks that have to be looked at half way are started with PollProgrammer() and
 * finish through the mirrored signal and the event loop.
 */
#include "station/kp7_fixture.h"
#include "app/polling.h"
#include "station/qt_app.h"
#include "support/held_port.h"
#include "support/sim_window.h"

#include <fstream>

namespace cw {
namespace {

class WindowWithKp7 : public test::WindowOnSim<test::Kp7> {
protected:
    void SetUp() override
    {
        // Comes before the base SetUp, because Qt ends the program when a widget is constructed
        // before a QApplication exists.
        test::qtApp();
        WindowOnSim::SetUp();
    }
    QLabel* label(const char* name) { return window->findChild<QLabel*>(QString::fromLatin1(name)); }
    QWidget* widget(const char* name) { return window->findChild<QWidget*>(QString::fromLatin1(name)); }
};

TEST_F(WindowWithKp7, TickShowsTheProgrammerAndTheCard)
{
    // Capacity 8190, not wrapped, first record 0 and next 5: records 0 to 4 are on the card, hence
    // the 5 in the caption below.
    insertA(test::logHeader(0x01, 8190, 0, 0, 5));
    Tick();
    EXPECT_EQ(label("lblConnectKP7")->text(), "KP7 detected on port 7");
    EXPECT_EQ(label("lblCardInsert")->text(), "Memory Card detected on Slot A");
    EXPECT_EQ(label("lblCardInsert")->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(label("lblCardInfo")->text(), "Log Data Card found. Card contains 5 records");
    EXPECT_TRUE(widget("bttnNav0")->isEnabled());
    EXPECT_EQ(window->findChild<QAbstractButton*>("optionSelect1")->text(), "Upload Log Data");

    sim.RemoveCard(kp7sim::Slot::A);
    Tick();
    EXPECT_EQ(label("lblCardInsert")->text(), "Insert a memory card into KP7..");
    EXPECT_EQ(label("lblCardInsert")->palette().color(QPalette::WindowText), QColor(0xc0, 0, 0));
    EXPECT_EQ(label("lblCardInfo")->text(), "");
    EXPECT_FALSE(widget("bttnNav0")->isEnabled());
}

TEST_F(WindowWithKp7, SilentProgrammerLeavesTheWindowLive)
{
    // Offers the functions without a tick, so Next is already enabled when it is clicked during
    // the poll.
    station.wizard.OfferFunctions(functionCaptions(FunctionList::Standard));
    window->mirror();
    sim.InjectFault(kp7sim::Fault::NoReply, 10);
    QSignalSpy mirrored(window.get(), &frmCardOptions::mirrored);
    ASSERT_TRUE(window->PollProgrammer());
    // The tick waits a whole second for the programmer on the worker; the window answers meanwhile.
    window->findChild<QAbstractButton*>("bttnNav0")->click();
    EXPECT_TRUE(worker.busy());
    EXPECT_EQ(window->findChild<QTabWidget*>("SSTab1")->currentIndex(), 1);
    EXPECT_FALSE(window->PollProgrammer()) << "the next tick waits for this one";
    ASSERT_TRUE(mirrored.wait(5000));
    // The signal can come before the worker is idle, so events run until busy() clears and only
    // then is the label read.
    while (worker.busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_EQ(label("lblConnectKP7")->text(), "Connect a KRV KP7 to a USB port...");
}

TEST_F(WindowWithKp7, PrevToPageZeroChecksTheProgrammerOnTheWorker)
{
    sim.SetFirmwareVersion(101);
    station.wizard.state.programmerPort = kPort; // as the last tick found it
    station.wizard.BeginSdUpdate();
    window->mirror();
    QSignalSpy mirrored(window.get(), &frmCardOptions::mirrored);
    window->findChild<QAbstractButton*>("bttnNav1")->click();
    // The page changes within the click, while the refusal comes back from the worker; hence the
    // page is checked before the wait and the prompt after it.
    EXPECT_EQ(window->findChild<QTabWidget*>("SSTab1")->currentIndex(), 0);
    ASSERT_TRUE(mirrored.wait(5000));
    while (worker.busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_NE(prompts.calls[0].text.find("does not support this function"), std::string::npos);
    EXPECT_FALSE(widget("bttnNav0")->isEnabled());
}

// A port that does not open is explained on page 0 on every tick, and put in a box once per cause: the
// same cause on later ticks shows none; a new cause, or the port working and failing again, shows one.
class PortThatDoesNotOpen : public WindowWithKp7 {
protected:
    // Replaces the value Kp7Sim::Start set. The variable belongs to the whole process and holds
    // until it is set again.
    void useMap(const std::filesystem::path& map) { ::setenv("VLPLINK_PORTS", map.c_str(), 1); }
    void mapMissingDevice()
    {
        // The temporary stream is closed at the end of this statement, so the map is complete on
        // disk before the variable names it.
        std::ofstream(dir / "missing-ports") << "COM7 " << (dir / "ttyACM9").string() << " cdc_acm\n";
        useMap(dir / "missing-ports");
    }
    // Checks the title and icon of each prompt so far before returning the texts, so a count taken
    // through it also covers those.
    std::vector<std::string> boxes()
    {
        for (const ScriptedPrompts::Call& call : prompts.calls) {
            EXPECT_EQ(call.title, "Cardwright") << call.text;
            EXPECT_EQ(call.icon, Icon::Warning) << call.text;
        }
        return prompts.messages();
    }
    bool mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

TEST_F(PortThatDoesNotOpen, AMissingDeviceIsNamedOnEveryTickAndBoxedOnce)
{
    mapMissingDevice();
    for (int tick = 0; tick < 3; ++tick) {
        Tick();
        EXPECT_EQ(label("lblConnectKP7")->text(), "KP7 port 7 cannot be opened");
        EXPECT_EQ(label("lblCardInsert")->text().toStdString(),
                  "The device " + (dir / "ttyACM9").string() +
                      " is missing: is the KP7 plugged in? Run cardwright-cli doctor for details.");
    }
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(mentions(boxes()[0], "KP7 port 7 cannot be opened. The device ")) << boxes()[0];
    EXPECT_TRUE(mentions(boxes()[0], "is missing")) << boxes()[0];

    useMap(portMap()); // plugged in again
    Tick();
    EXPECT_EQ(label("lblConnectKP7")->text(), "KP7 detected on port 7");
    EXPECT_EQ(boxes().size(), 1u);

    // The tick that opened the port ended the first failure, so the same cause counts as new: the
    // count goes from 1 to 2, and the second tick adds nothing.
    mapMissingDevice(); // and out again
    Tick();
    Tick();
    EXPECT_EQ(boxes().size(), 2u);
}

TEST_F(PortThatDoesNotOpen, ABusyPortSaysBusyAndANewCauseIsBoxedAgain)
{
    test::HeldPort holder(sim.SlavePath());
    ASSERT_TRUE(holder.held());
    Tick();
    Tick();
    EXPECT_TRUE(mentions(Text("lblCardInsert"), "The device " + sim.SlavePath() + " is busy")) << Text("lblCardInsert");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_TRUE(mentions(boxes()[0], "is busy")) << boxes()[0];
    // A card action is refused with the same reason.
    EXPECT_TRUE(mentions(cardActionBlocked(station.wizard).value_or(""), "is busy"));

    // No tick runs between the release and the new map, so the port is not seen working in
    // between; the second box comes from the change of cause alone.
    holder.release();
    mapMissingDevice();
    Tick();
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_TRUE(mentions(boxes()[1], "is missing")) << boxes()[1];
}

} // namespace
} // namespace cw
