// The application object: everything that lives for the whole run and that the windows and page actions
// share. Sets are replaced, never merged, and windows read them when they open. The update being composed
// (update set, dataset model, payout table, interface and bezel settings) is its UpdateWork part.
#pragma once

#include "compose/update_work.h"
#include "reports/card_log_header.h"
#include "reports/log_record.h"
#include "reports/stats_record.h"
#include "cards/crc_table.h"
#include "station/link_binding.h"
#include "base/prompts.h"
#include "station/raw_record_buffer.h"
#include "app/startup.h"
#include "cards/update_codes.h"
#include "app/wizard.h"

#include <filesystem>
#include <string>

namespace cw {

struct Station : UpdateWork {
    Wizard wizard;
    CardSeal cardSeal; // card numbers; bound on first use like vlplink

    std::filesystem::path dataFolder;
    std::string dataFolderError; // why the data folder is missing; empty when it exists
    std::filesystem::path programFolder;
    PayloadPaths payloads; // the update-code files as found in codeFolders()
    std::filesystem::path updateCodesFolder; // the user's choice of folder for the update-code files
    CrcTableLoad crc;

    CardLogHeader cardLogHeader;
    RawRecordBuffer logRawRecords;
    RawRecordBuffer statsRawRecords;
    LogRecordSet logRecordSet;
    StatsRecordSet statsRecordSet;

    // Names the folders, builds the payload paths and loads the CRC table. Problems are kept in
    // dataFolderError and crc.error for the window to report; the program starts regardless.
    void StartUp(const std::filesystem::path& appDataBase, const std::filesystem::path& folderOfProgram);

    // Where the update-code files are looked for, the user's folder included.
    FolderList codeFolders() const;
    // The user chose a folder for the update-code files: the payload paths are looked up again.
    void setUpdateCodesFolder(const std::filesystem::path& folder);

    // For actions that need the CRC table: false, after telling the user why, when it was not loaded.
    bool requireCrcTable(Prompts& prompts) const;
    // For actions that write to the data folder: false, after telling the user why, when it is missing.
    bool requireDataFolder(Prompts& prompts) const;
};

} // namespace cw
