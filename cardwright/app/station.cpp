/*
 * Start-up settles the folders first and then what is looked up in them; the require functions
 * later turn a stored problem into a warning and a refusal.
 */
#include "app/station.h"

#include "base/titles.h"

namespace cw {

void Station::StartUp(const std::filesystem::path& appDataBase, const std::filesystem::path& folderOfProgram)
{
    const DataFolder folder = prepareDataFolder(appDataBase);
    dataFolder = folder.path;
    dataFolderError = folder.error;
    programFolder = folderOfProgram;
    // codeFolders() reads programFolder, so that must be set before this line, or the program
    // folder would be missing from the search.
    payloads = payloadPaths(codeFolders());
    crc = LoadCrcTable(programFolder / "tables.crc");
}

FolderList Station::codeFolders() const
{
    return UpdateCodeFolders({}, updateCodesFolder, programFolder);
}

void Station::setUpdateCodesFolder(const std::filesystem::path& folder)
{
    updateCodesFolder = folder;
    payloads = payloadPaths(codeFolders());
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
