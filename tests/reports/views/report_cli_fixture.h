// Runs cardwright-cli on raw record files built in the test and keeps what it printed.
#pragma once

#include "base/file_bytes.h"
#include "reports/raw_record_file.h"
#include "support/card_header.h"
#include "support/cli_run.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace cw::test {

namespace fs = std::filesystem;

struct ReportCli : ::testing::Test {
    test::TempFolder folder;
    // Refers into folder, so folder has to stay declared above it: members are initialised in
    // declaration order.
    const fs::path& dir = folder.path();
    std::string out, err;

    // Each call replaces out and err, so check them before the next run.
    int run(const std::string& arguments)
    {
        const CliRun cli = RunCli(folder, arguments);
        out = cli.out;
        err = cli.err;
        return cli.status;
    }

    // An unreadable file gives an empty string, the same as an empty file does.
    static std::string read(const fs::path& p)
    {
        std::vector<std::uint8_t> bytes;
        std::string error;
        return readFileBytes(p, bytes, error) ? std::string(bytes.begin(), bytes.end()) : std::string();
    }

    // Writes the blocks as records behind a header that carries their number, and returns the full
    // path for use in an argument string.
    std::string write(const std::string& name, const std::vector<BlockBuilder>& blocks)
    {
        BlockBuilder header = test::logHeader(0x01, 100, 0, 0, static_cast<std::uint32_t>(blocks.size()));
        // The spaces around the first name are there to be trimmed: stats-show prints "0 Front
        // LED:".
        header.text(40, "  Front LED         ").text(60, "Rear LED");
        std::vector<std::uint8_t> records;
        for (const BlockBuilder& b : blocks)
            records.insert(records.end(), b.bytes().begin(), b.bytes().end());
        std::string error;
        EXPECT_TRUE(replaceFileBytes(dir / name, rawRecordFileBytes(header.bytes(), records), error)) << error;
        return (dir / name).string();
    }
};

} // namespace cw::test
