// What the program sets up before its window shows: the caption, the data folder, the program folder
// with the files delivered beside the program, and the CRC table.
#pragma once

#include "app/locations.h"

#include <filesystem>
#include <string>
#include <vector>

namespace cw {

// "Korvane Ltd     Cardwright     v1.9.19 " for version 1.9.19.
std::string windowCaption(int major, int minor, int revision);
// The caption for the version this program was built as.
std::string windowCaption();

struct DataFolder {
    std::filesystem::path path;
    std::string error; // why the folder could not be created; empty when it exists
};

// base / "CardwrightData", created when missing. An empty base names the folder in the current directory.
DataFolder prepareDataFolder(const std::filesystem::path& base);

// The payload files delivered with the program. Start-up only builds the paths.
struct PayloadPaths {
    std::filesystem::path ucd_1298;
    std::filesystem::path ucd_1298_gd;
    std::filesystem::path ucd_1298_init;
    std::filesystem::path ucd_1298_init_only;
    std::filesystem::path ucd_bz_1298;
    std::filesystem::path ucd_1298_ST;
    std::filesystem::path ucd_sd_1298;
    std::filesystem::path ucd_sd_1298_gd;
    std::filesystem::path ucd_sd_1298_init;
    std::filesystem::path ucd_sd_1298_smt;
    std::filesystem::path ucd_sd_1298_ST;
    std::filesystem::path ucd_sd_12988_smt_ST;
};

// Each file where the first of the folders holds it (else its path in the first folder).
PayloadPaths payloadPaths(const std::vector<std::filesystem::path>& folders);

} // namespace cw
