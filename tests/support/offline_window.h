// The main window with no programmer library to bind: the station, prompts and worker a window test
// builds it from. Each fixture starts the station and makes the window in its own SetUp.
#pragma once

#include "app/views/frm_card_options.h"
#include "support/scripted_prompts.h"
#include "support/temp_folder.h"
#include "station/paths.h"

#include <memory>

namespace cw::test {

struct OfflineWindow {
    // The station started on a fresh data folder with the program's CRC tables, then the window.
    void startWithTables()
    {
        std::filesystem::create_directory(folder / "program");
        std::filesystem::copy_file(sourceDir() / "cardwright/data/tables.crc", folder / "program/tables.crc");
        station.StartUp(folder / "appdata", folder / "program");
        makeWindow();
    }

    // A window whose polling sees no serial ports at all.
    void makeWindow()
    {
        window = std::make_unique<frmCardOptions>(station, worker, prompts,
                                                  [] { return std::vector<SerialPortValue>{}; });
    }

    TempFolder folder;
    Station station;
    Vlp vlp{"libcardwright-absent.so"};
    ScriptedPrompts prompts;
    ProgrammerWorker worker{vlp, prompts};
    std::unique_ptr<frmCardOptions> window;
};

} // namespace cw::test
