// The main window on a simulated KP7 (offscreen): the station started with the program's CRC table,
// polling ticks run by hand, buttons clicked by name. The test program provides the QApplication.
#pragma once

#include "station/paths.h"
#include "station/views/frm_card_options.h"
#include "upload/sim_card.h"

#include <QAbstractButton>
#include <QSignalSpy>

#include <memory>

namespace cw::test {

class SimWindow : public SimCard {
protected:
    void SetUp() override
    {
        SimCard::SetUp();
        std::filesystem::create_directory(dir / "program");
        std::filesystem::copy_file(sourceDir() / "cardwright/data/tables.crc", dir / "program/tables.crc");
        station.StartUp(dir / "appdata", dir / "program");
        window = std::make_unique<frmCardOptions>(station, worker, prompts, systemSerialPorts);
    }
    void TearDown() override
    {
        window->ShutDown();
        window.reset();
        SimCard::TearDown();
    }

    void Tick()
    {
        QSignalSpy mirrored(window.get(), &frmCardOptions::mirrored);
        ASSERT_TRUE(window->PollProgrammer());
        ASSERT_TRUE(mirrored.wait(5000));
    }
    void Click(const char* name)
    {
        auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }

    Station station;
    ProgrammerWorker worker{vlp, prompts};
    std::unique_ptr<frmCardOptions> window;
};

} // namespace cw::test
