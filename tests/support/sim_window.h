// The main window on a simulated KP7 (offscreen): the station started with the program's CRC table,
// polling ticks run by hand, buttons clicked by name, card actions waited for. The test program
// provides the QApplication (qtApp() or a main of its own).
#pragma once

#include "station/paths.h"
#include "app/views/frm_card_options.h"
#include "station/sim_card.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>

#include <memory>

namespace cw::test {

// Base is a simulated-KP7 fixture with dir, vlp and prompts (SimCard, or the station tests' Kp7).
template <class Base>
class WindowOnSim : public Base {
protected:
    // Files the program folder should hold besides tables.crc are written by the fixture before it
    // calls this SetUp.
    void SetUp() override
    {
        Base::SetUp();
        std::filesystem::create_directories(this->dir / "program");
        std::filesystem::copy_file(sourceDir() / "cardwright/data/tables.crc", this->dir / "program/tables.crc");
        station.StartUp(this->dir / "appdata", this->dir / "program");
        window = std::make_unique<frmCardOptions>(station, worker, this->prompts, systemSerialPorts);
    }
    void TearDown() override
    {
        window->ShutDown();
        window.reset();
        Base::TearDown();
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
    // Clicks an action button and waits until its card action has ended.
    void RunAction(const char* name)
    {
        QSignalSpy finished(&worker, &ProgrammerWorker::actionFinished);
        Click(name);
        ASSERT_TRUE(finished.wait(20000)) << name;
    }
    std::string Text(const char* name)
    {
        auto* label = window->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text().toStdString() : std::string("(no label)");
    }
    int CurrentPage() { return window->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->currentIndex(); }

    Station station;
    ProgrammerWorker worker{this->vlp, this->prompts};
    std::unique_ptr<frmCardOptions> window;
};

using SimWindow = WindowOnSim<SimCard>;

} // namespace cw::test
