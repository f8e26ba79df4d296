// cardwright-cli download and --monitor against the simulated programmer in this process.
#include "download_target.h"
#include "link/sim_fixture.h"
#include "support/shell_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

struct CliRun {
    int status;
    std::string output;
};

// Standard output and error together, as a user sees them.
CliRun Cli(const std::string& arguments)
{
    // CW_BIN_DIR must be set in the environment, because a std::string cannot be built from the
    // null pointer getenv would otherwise return. The added 2>&1 folds error text into the
    // captured output, so the tests can search one string for both.
    CliRun run{-1, {}};
    run.status = cw::test::RunShell(std::string(std::getenv("CW_BIN_DIR")) + "/cardwright-cli " + arguments + " 2>&1",
                                    run.output);
    return run;
}

class CliDownload : public linktest::SimLink {
protected:
    std::string BlockImageFile()
    {
        // Three blocks of 128 bytes make 384. The count sits in front with its low byte first, so
        // 3 and 0 read as 3 + 0 * 256 = 3, matching the size.
        std::vector<uint8_t> image(3 * 128, 0x44);
        image[0] = 3;
        image[1] = 0;
        // The mark stands at offset 2, behind the count; a mark at offset 0 would make this the
        // other kind of image.
        std::memcpy(image.data() + 2, "KRV", 3);
        image[5] = 0;
        image[6] = 'a';
        image[7] = 1;  // no version check
        const std::string path = (dir_ / "firmware.bin").string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a caller hands its path to another process.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
        return path;
    }
};

TEST_F(CliDownload, FinishesWithProgressAndMonitorLog)
{
    // The device must exist before the CLI starts, since it answers the download, and must outlive
    // it so that Seen() can be asked afterwards.
    kp7sim::DownloadTarget device(sim_);
    const std::string log = (dir_ / "trace.log").string();
    const CliRun run = Cli("download " + BlockImageFile() + " --port 7 --monitor " + log);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("3 blocks to send on port 7"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("download finished"), std::string::npos) << run.output;
    EXPECT_EQ(device.Seen().blockImage.size(), 3u * 128);
    std::ifstream in(log, std::ios::binary);
    // Binary mode keeps the "\r\n" pairs that the searches below look for. The extra parentheses
    // around the first iterator stop the line from parsing as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Command:            11 SYNC\r\n"), std::string::npos);
    // 0x16 is the closing command of a block download. The log has no name for it, so this text is
    // the expected one.
    EXPECT_NE(text.find("Command:            16 UNKNOWN COMMAND\r\n"), std::string::npos);
}

TEST_F(CliDownload, FailuresNameTheCode)
{
    kp7sim::DownloadBehaviour behaviour;
    behaviour.closeReply = 0xF4;
    kp7sim::DownloadTarget device(sim_, behaviour);
    const CliRun refused = Cli("download " + BlockImageFile() + " --port 7");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("0x100013: the closing command 0x16 was refused"), std::string::npos)
        << refused.output;

    const std::string text = (dir_ / "notes.txt").string();
    std::ofstream(text) << "not firmware\n";
    const CliRun notImage = Cli("download " + text);
    EXPECT_EQ(notImage.status, 1);
    EXPECT_NE(notImage.output.find("not a known image"), std::string::npos) << notImage.output;

    EXPECT_EQ(Cli("download").status, 2);
    // This file alone gives status 1, as shown above, so status 2 proves that the bad port is
    // rejected as a usage error first.
    EXPECT_EQ(Cli("download " + text + " --port 0").status, 2);
    EXPECT_EQ(Cli("download " + text + " --monitor").status, 2);
    // The folder "no" is never created, so the log cannot be opened. That counts as a failed run,
    // 1, and not as wrong usage, 2.
    EXPECT_EQ(Cli("--monitor " + (dir_ / "no" / "such.log").string() + " download " + text).status, 1);
}

// Every command takes the programmer port by the station's rule, the last USB serial class port, so
// download goes where status and ports point even with another such port ahead of the KP7's.
TEST_F(CliDownload, TakesTheProgrammerPortOfEveryCommand)
{
    kp7sim::DownloadTarget device(sim_);
    std::string kp7;
    // The original line has to be read before the next statement truncates the file.
    std::getline(std::ifstream(dir_ / "ports"), kp7);
    std::ofstream(dir_ / "ports", std::ios::trunc) << "COM3 /dev/null cdc_acm\n" << kp7 << "\n";

    const CliRun ports = Cli("ports");
    // Takes what lies between the first and last space. For "COM7 /dev/pts/4 cdc_acm" these are at
    // 4 and 15, so 10 characters from position 5 give "/dev/pts/4".
    const std::string kp7Device = kp7.substr(kp7.find(' ') + 1, kp7.rfind(' ') - kp7.find(' ') - 1);
    EXPECT_NE(ports.output.find("COM3 (BV)  /dev/null\nCOM7 (BV)  " + kp7Device + "\nProgrammer port: COM7  " +
                                kp7Device + "\n"),
              std::string::npos)
        << ports.output;
    const CliRun status = Cli("status");
    EXPECT_NE(status.output.find("KP7 detected on port 7"), std::string::npos) << status.output;
    const CliRun download = Cli("download " + BlockImageFile());
    EXPECT_EQ(download.status, 0) << download.output;
    EXPECT_NE(download.output.find("3 blocks to send on port 7"), std::string::npos) << download.output;
}

} // namespace
