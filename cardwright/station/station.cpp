/*
 * Fills the station's folders, payload paths and CRC table, and lets actions check them before
 * they go on. StartUp() shows no message itself: a failed folder or table stays behind as error
 * text, which the require functions show when an action needs it.
 */
#include "station/station.h"

#include "station/titles.h"

namespace cw {

void Station::StartUp(const std::filesystem::path& appDataBase, const std::filesystem::path& folderOfProgram)
{
    const DataFolder folder = prepareDataFolder(appDataBase);
    dataFolder = folder.path;
    dataFolderError = folder.error;
    programFolder = folderOfProgram;
    payloads = payloadPaths(programFolder);
    crc = LoadCrcTable(programFolder / "tables.crc");
}

bool Station::requireCrcTable(Prompts& prompts) const
{
    if (crc.table)
        return true;
    prompts.message(crcTableMissingMessage(crc.error), productTitle, Icon::Warning);
    return false;
}

bool Station::requireDataFolder(Prompts& prompts) const
{
    if (dataFolderError.empty())
        return true;
    prompts.message(dataFolderError, productTitle, Icon::Warning);
    return false;
}

} // namespace cw
