/*
 * Prepares the caption, the data folder and the update-code paths, keeping no state between calls.
 * A data folder that cannot be created comes back as text in the result, so the caller can go on
 * and report it later.
 */
#include "app/startup.h"

#include "base/file_bytes.h"
#include "cards/update_codes.h"

#include <cstdlib>
#include <sstream>
#include <system_error>

namespace cw {

std::string windowCaption(int major, int minor, int revision)
{
    return "Korvane Ltd     Cardwright     v" + std::to_string(major) + "." + std::to_string(minor) + "." +
           std::to_string(revision) + " ";
}

std::string windowCaption()
{
    int part[3] = {0, 0, 0};
    std::istringstream version(CARDWRIGHT_VERSION);
    // For "1.9.19" each pass reads a number and skips the dot after it, giving 1, 9 and 19. A
    // missing part stays 0, so "1.9" gives 1, 9 and 0.
    for (int& p : part) {
        version >> p;
        version.ignore(1);
    }
    return windowCaption(part[0], part[1], part[2]);
}

DataFolder prepareDataFolder(const std::filesystem::path& base)
{
    DataFolder folder{base / "CardwrightData", {}};
    std::error_code ec;
    if (std::filesystem::is_directory(folder.path, ec)) {
        // What a run that was killed mid-write left there (a half record file, say) goes now, not at the
        // next write of the same file.
        removeStaleTemporaries(folder.path);
        return folder;
    }
    std::filesystem::create_directories(folder.path, ec);
    if (ec || !std::filesystem::is_directory(folder.path)) {
        folder.error = "The data folder " + folder.path.string() + " could not be created" +
                       (ec ? ": " + ec.message() : std::string()) +
                       ". Cards cannot be formatted or uploaded until it exists.";
    }
    return folder;
}

PayloadPaths payloadPaths(const std::vector<std::filesystem::path>& folders)
{
    auto at = [&folders](const char* name) { return UpdateCodePath(name, folders); };
    // The values fill PayloadPaths by position, and all its fields have the same type, so a
    // swapped pair would compile unnoticed. Keep this order equal to the order of the fields.
    return {at("ucd_1298.e23"),       at("ucd_1298_gd.e23"),     at("ucd_1298_init.e23"),
            at("ucd_1298_init_only.e23"), at("ucd_bz_1298.e23"), at("ucd_1298_ST.e23"),
            at("ucd_sd_1298.e23"),    at("ucd_sd_1298_gd.e23"),  at("ucd_sd_1298_init.e23"),
            at("ucd_sd_1298_smt.e23"), at("ucd_sd_1298_ST.e23"), at("ucd_sd_12988_smt_ST.e23")};
}

} // namespace cw
