#include "station/kp7_fixture.h"
#include "station/qt_app.h"
#include "support/sim_window.h"

namespace cw {
namespace {

class WindowWithKp7 : public test::WindowOnSim<test::Kp7> {
protected:
    void SetUp() override
    {
        test::qtApp();
        WindowOnSim::SetUp();
    }
    QLabel* label(const char* name) { return window->findChild<QLabel*>(QString::fromLatin1(name)); }
    QWidget* widget(const char* name) { return window->findChild<QWidget*>(QString::fromLatin1(name)); }
};

TEST_F(WindowWithKp7, TickShowsTheProgrammerAndTheCard)
{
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
    EXPECT_EQ(window->findChild<QTabWidget*>("SSTab1")->currentIndex(), 0);
    ASSERT_TRUE(mirrored.wait(5000));
    while (worker.busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_NE(prompts.calls[0].text.find("does not support this function"), std::string::npos);
    EXPECT_FALSE(widget("bttnNav0")->isEnabled());
}

} // namespace
} // namespace cw
