// Where the program keeps and finds its files, worked out from one description of the environment: the
// data folder, the folder of the delivered files and the folders searched for the update-code files.
// The window, the command line and the doctor's checks all ask here, so they never name different places.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cw {

using FolderList = std::vector<std::filesystem::path>;

struct Environment {
    std::optional<std::string> xdgDataHome; // XDG_DATA_HOME
    std::optional<std::string> home;        // HOME
    std::optional<std::string> updateCodes; // CARDWRIGHT_UPDATE_CODES
    std::filesystem::path executableFolder; // empty when the system cannot tell

    // This process's variables and executable.
    static Environment current();
};

// $XDG_DATA_HOME, else $HOME/.local/share; empty when neither is set (an empty variable counts as unset).
std::filesystem::path dataBaseFolder(const Environment& env);
// The folder that holds the program's data: dataBaseFolder/CardwrightData; empty when there is no base.
std::filesystem::path dataFolderPath(const Environment& env);

// The folders of the files delivered with the program, in search order: beside the executable, then
// <prefix>/share/cardwright.
FolderList deliveredFolders(const Environment& env);
// The first delivered folder that holds tables.crc; else <prefix>/share/cardwright when it exists;
// else the folder of the executable.
std::filesystem::path programFolder(const Environment& env);

// The folders searched for the update-code files, in order: extra (a command-line choice), the folder
// CARDWRIGHT_UPDATE_CODES names, the user's chosen folder, the program folder, then the delivered folders.
// Empty entries and repeats are left out.
FolderList updateCodeFolders(const Environment& env, const FolderList& extra = {},
                             const std::filesystem::path& chosen = {}, const std::filesystem::path& program = {});

// The same for this process.
std::filesystem::path applicationDataFolder();
std::filesystem::path programFolder();
FolderList UpdateCodeFolders(const FolderList& extra = {}, const std::filesystem::path& chosen = {},
                             const std::filesystem::path& program = {});

} // namespace cw
