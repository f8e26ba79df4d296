/*
 * Exports record sets to CSV in a temporary folder and checks the outcome on disk. One test covers
 * replacing an existing file, the other covers targets that cannot be written, where the old
 * content must survive and the error code must turn into the user's message. Counting the folder's
 * entries afterwards shows whether a temporary file was left behind.
 */
#include "reports/log_csv_export.h"

#include "base/file_bytes.h"
#include "reports/views/log_fixture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace cw {
namespace {

namespace fs = std::filesystem;

struct CsvExport : ::testing::Test {
    test::TempFolder folder;
    // Refers to the path held by folder, so folder has to stay declared above it.
    const fs::path& dir = folder.path();

    std::string read(const fs::path& p)
    {
        std::vector<std::uint8_t> bytes;
        std::string error;
        // A failed read marks the test as failed but does not stop it; the caller then compares
        // whatever bytes came back.
        EXPECT_TRUE(readFileBytes(p, bytes, error)) << error;
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(CsvExport, ReplacesTheFileWithOneLinePerRecord)
{
    const fs::path target = dir / "log.csv";
    std::string error;
    // A link planted where a temporary might go must not be followed.
    fs::create_symlink(dir / "victim", dir / ("log.csv" + std::string(".csv") + std::to_string(::getpid()) + "-0"));
    // The old text makes a leftover tail visible should the new content be written over it without
    // truncation.
    ASSERT_TRUE(replaceFileText(target, "an older and much longer export that must disappear entirely\r\n", error));
    const LogRecordSet set = test::makeSet({{.type = 9}, {.type = 0, .eventCode = 13}, {.type = 255, .eventCode = 2}});

    // The result is a std::error_code, which is false on success.
    ASSERT_FALSE(exportLogCsv(set, target));
    const std::string text = read(target);
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with this.
    EXPECT_EQ(text.rfind("Record No,Time Index,Serial No,Firmware,Dataset,Interface,Log Type,Record Data,Dip\r\n"
                         "0,1000,5001,",
                         0),
              0u);
    std::size_t lines = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    // The header and three records, each ended by CRLF.
    EXPECT_EQ(lines, 4u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // The link's target does not exist, so a write through the link would create it.
    EXPECT_FALSE(fs::exists(dir / "victim"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2); // target and the link
}

TEST_F(CsvExport, FailureKeepsTheTargetAndNamesTheError)
{
    const fs::path target = dir / "taken";
    fs::create_directories(target / "inside"); // a non-empty folder cannot be replaced by a file
    const std::error_code error = exportLogCsv(test::makeSet({{.type = 9}}), target);
    ASSERT_TRUE(error);
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    // Only the folder "taken" remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    const std::error_code missing = exportLogCsv(test::makeSet({}), dir / "no" / "such.csv");
    // The parent folder "no" does not exist, and the export must not hide that by another code.
    ASSERT_EQ(missing.value(), ENOENT);
    EXPECT_EQ(csvExportErrorText(missing),
              "Error creating and saving csv file: \r\nNumber: " + std::to_string(ENOENT) + "\r\nDescription " +
                  missing.message());
}

} // namespace
} // namespace cw
