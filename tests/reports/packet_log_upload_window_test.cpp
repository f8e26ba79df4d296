// A packet-log card uploaded from the simulated KP7 through the main window opens the packet log window
// in the display type chosen on the upload page.
#include "card_maker.h"
#include "reports/packet_log_decode.h"
#include "reports/views/frm_packet_log.h"
#include "support/sim_window.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace cw::test {
namespace {

using kp7sim::Slot;

class PacketLogUpload : public SimWindow {};

TEST_F(PacketLogUpload, OpensTheViewerInTheChosenDisplayType)
{
    const std::vector<std::uint8_t> card = cardmaker::MakePacketLogCard({cardmaker::Protocol::Mdb, 5});
    Insert(Slot::A, card, "card");
    Tick();
    ASSERT_EQ(window->findChild<QLabel*>(QStringLiteral("lblCardInfo"))->text().toStdString(),
              "VLP/CCT packet Log Data Card found. Card contains 5 records");
    Click("bttnNav0");
    Click("optionSelect1"); // Upload Log Data
    Click("bttnNav0");
    ASSERT_EQ(window->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->currentIndex(), 3);
    Click("OptionRaw2"); // MDB data

    QSignalSpy finished(&worker, &ProgrammerWorker::actionFinished);
    Click("bttnUpload");
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(prompts.messages().empty());
    EXPECT_EQ(station.wizard.state.DisplayType, 3);
    auto* viewer = window->findChild<frmPacketLog*>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(viewer->mode(), PacketLogMode::Mdb);
    if (viewer->loading()) {
        QSignalSpy loaded(viewer, &frmPacketLog::loaded);
        ASSERT_TRUE(loaded.wait(10000));
    }
    // The records from byte 0, without the card's header block.
    const std::vector<std::uint8_t> records(card.begin() + 1024, card.begin() + 6 * 1024);
    EXPECT_EQ(viewer->text(), decodePacketLog(records, PacketLogMode::Mdb));
    EXPECT_NE(viewer->text().find("Host  -> "), std::string::npos);
}

} // namespace
} // namespace cw::test
