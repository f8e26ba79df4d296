/*
 * Checks the steps that come before any card work: the window caption, the data folder with its
 * leftover temporaries, and the Station's paths and CRC table. Failures at this stage do not stop
 * the start; they are kept as error text or a missing table. requireCrcTable later turns a missing
 * table into a prompt when an action needs it.
 */
#include "support/scripted_prompts.h"
#include "app/startup.h"
#include "app/station.h"
#include "station/paths.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cw {
namespace {

TEST(StartUp, WindowCaptionCarriesTheVersionAndATrailingSpace)
{
    EXPECT_EQ(windowCaption(1, 9, 19), "Korvane Ltd     Cardwright     v1.9.19 ");
    EXPECT_EQ(windowCaption().back(), ' ');
    // rfind from position 0 tests for a prefix, so the default caption is checked without fixing
    // its version number.
    EXPECT_EQ(windowCaption().rfind("Korvane Ltd     Cardwright     v", 0), 0u);
}

TEST(StartUp, DataFolderIsCreatedWhenMissing)
{
    test::TempFolder base;
    const DataFolder folder = prepareDataFolder(base.path() / "deeper");
    EXPECT_EQ(folder.path, base.path() / "deeper" / "CardwrightData");
    EXPECT_TRUE(folder.error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(folder.path));
    EXPECT_TRUE(prepareDataFolder(base.path() / "deeper").error.empty()) << "an existing folder is kept";
}

// A record file half written by a run that was killed is cleared at the next start; a temporary of a
// living writer stays.
TEST(StartUp, StaleTemporariesInTheDataFolderAreRemoved)
{
    test::TempFolder base;
    const std::filesystem::path data = base.path() / "CardwrightData";
    std::filesystem::create_directories(data);
    // Gives a process id that belongs to no running process: the child ends at once, and waitpid
    // reaps it, since a zombie would still hold the id. _exit keeps the child from running the
    // parent's exit handlers.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // The writer's process id follows "tmp" in the name, so child 4321 would give
    // tmpRecords.rec.tmp4321-0. The second name carries this test's own id and so counts as
    // living.
    const std::string stale = "tmpRecords.rec.tmp" + std::to_string(child) + "-0";
    const std::string living = "tmpRecords.rec.tmp" + std::to_string(::getpid()) + "-1";
    test::WriteFile(data / stale, std::vector<uint8_t>(2048, 0x11));
    test::WriteFile(data / living, {1});
    EXPECT_TRUE(prepareDataFolder(base.path()).error.empty());
    EXPECT_FALSE(std::filesystem::exists(data / stale));
    EXPECT_TRUE(std::filesystem::exists(data / living));
}

TEST(StartUp, DataFolderThatCannotBeCreatedGivesAMessage)
{
    test::TempFolder base;
    // A regular file where a parent folder is needed makes creation fail whatever the user's
    // permissions. The path is still returned, so the message can name it.
    test::WriteFile(base / "blocker", {1});
    const DataFolder folder = prepareDataFolder(base / "blocker");
    EXPECT_NE(folder.error.find("could not be created"), std::string::npos) << folder.error;
    EXPECT_NE(folder.error.find(folder.path.string()), std::string::npos);
}

TEST(StartUp, StationNamesPayloadsAndLoadsTheTable)
{
    test::TempFolder base;
    std::filesystem::create_directory(base / "program");
    std::filesystem::copy_file(test::sourceDir() / "cardwright/data/tables.crc",
                               base / "program" / "tables.crc");
    Station station;
    station.StartUp(base / "appdata", base / "program");
    EXPECT_EQ(station.dataFolder, base / "appdata" / "CardwrightData");
    EXPECT_TRUE(station.crc.table.has_value()) << station.crc.error;
    // Only tables.crc was copied, so payload paths are formed from the program folder without the
    // files having to exist.
    EXPECT_EQ(station.payloads.ucd_1298_init_only, base / "program" / "ucd_1298_init_only.e23");
    EXPECT_EQ(station.payloads.ucd_sd_12988_smt_ST, base / "program" / "ucd_sd_12988_smt_ST.e23");

    ScriptedPrompts prompts;
    EXPECT_TRUE(station.requireCrcTable(prompts));
    EXPECT_TRUE(prompts.calls.empty());
}

TEST(StartUp, MissingTableStillStartsAndActionsRefuseWithTheReason)
{
    test::TempFolder base;
    Station station;
    // StartUp takes no prompts, so the missing table is only recorded here; the one warning comes
    // from requireCrcTable below.
    station.StartUp(base / "appdata", base / "program-without-files");
    EXPECT_FALSE(station.crc.table.has_value());
    ScriptedPrompts prompts;
    EXPECT_FALSE(station.requireCrcTable(prompts));
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_NE(prompts.calls[0].text.find("tables.crc"), std::string::npos);
    EXPECT_EQ(prompts.calls[0].title, "Cardwright");
    EXPECT_EQ(prompts.calls[0].icon, Icon::Warning);
}

} // namespace
} // namespace cw
