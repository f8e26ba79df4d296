// Where the program keeps and finds its files, from one description of the environment: the window, the
// command line and the doctor's checks all read these.
#include "app/locations.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace cw {
namespace {

namespace fs = std::filesystem;

// The base is xdgDataHome when it holds text, else .local/share under home, else an empty path;
// the data folder is that base plus CardwrightData.
TEST(Locations, DataFolderFromXdgThenHome)
{
    const struct {
        std::optional<std::string> xdg, home;
        fs::path base;
    } cases[] = {
        {"/x/data", "/home/u", "/x/data"},
        {"", "/home/u", "/home/u/.local/share"}, // an empty variable counts as unset
        {std::nullopt, "/home/u", "/home/u/.local/share"},
        {std::nullopt, std::nullopt, {}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        Environment env;
        env.xdgDataHome = c.xdg;
        env.home = c.home;
        EXPECT_EQ(dataBaseFolder(env), c.base);
        // With no base the result must stay empty: joining onto an empty path would give the
        // relative CardwrightData, which lands in whatever folder the program was started from.
        EXPECT_EQ(dataFolderPath(env), c.base.empty() ? fs::path() : c.base / "CardwrightData");
    }
}

TEST(Locations, ProgramFolderAndUpdateCodeFoldersInSearchOrder)
{
    test::TempFolder dir;
    fs::create_directories(dir.path() / "bin");
    fs::create_directories(dir.path() / "share" / "cardwright");
    Environment env;
    env.executableFolder = dir.path() / "bin";
    const fs::path shared = dir.path() / "share" / "cardwright";
    EXPECT_EQ(deliveredFolders(env), (FolderList{env.executableFolder, shared}));
    // Neither folder holds tables.crc yet, so the shared folder is the fallback; the file written
    // into bin next turns the answer to the executable's folder.
    EXPECT_EQ(programFolder(env), shared) << "an installed program finds its shared files";
    std::ofstream(env.executableFolder / "tables.crc") << "x";
    EXPECT_EQ(programFolder(env), env.executableFolder) << "a build tree's files beside the program come first";

    env.updateCodes = (dir.path() / "codes").string();
    // The order is the caller's extra folders, the environment's, the chosen one, then the program
    // and delivered folders. programFolder now gives bin, which the delivered folders name again,
    // so six candidates shrink to five.
    const FolderList folders = updateCodeFolders(env, {dir.path() / "extra"}, dir.path() / "chosen",
                                                 programFolder(env));
    EXPECT_EQ(folders, (FolderList{dir.path() / "extra", dir.path() / "codes", dir.path() / "chosen",
                                   env.executableFolder, shared}))
        << "a repeat (the program folder is beside the executable) is left out";
    env.updateCodes = "";
    EXPECT_EQ(updateCodeFolders(env).front(), env.executableFolder) << "an empty variable adds no folder";
}

} // namespace
} // namespace cw
