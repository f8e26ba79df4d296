// cardwright-cli packet-log, run as a user would: the window's text on standard output.
#include "card_maker.h"
#include "base/file_bytes.h"
#include "reports/packet_log_decode.h"
#include "reports/raw_record_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <span>
#include <sys/wait.h>

namespace cw::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// GoogleTest builds a new fixture for each test, so every test starts with its own temporary
// folder. Within a test, run() replaces out and err with the output of the latest command.
class PacketLogCli : public ::testing::Test {
protected:
    int run(const std::string& arguments)
    {
        // CW_BIN_DIR must name the folder that holds the program. The shell splits the argument
        // string into words, so one string can carry a file name and several options.
        const std::string command = std::string(std::getenv("CW_BIN_DIR")) + "/cardwright-cli " + arguments + " >" +
                                    (dir / "out").string() + " 2>" + (dir / "err").string();
        const int status = std::system(command.c_str());
        const Bytes o = ReadFile(dir / "out"), e = ReadFile(dir / "err");
        out.assign(o.begin(), o.end());
        err.assign(e.begin(), e.end());
        // std::system returns a wait status, not the exit code, so it has to be unpacked. A
        // program that ended by a signal gives -1, which matches none of the expected codes.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string path(const std::string& name) { return (dir / name).string(); }

    // The record file a packet-log upload saves: header block, records, zero block.
    void writeRecordFile(const std::string& name, const Bytes& card, std::size_t records)
    {
        // The first 1024 bytes of the card are the header block and the records follow it, so the
        // card must hold at least 1 + records blocks.
        const std::span<const std::uint8_t> all(card);
        WriteFile(dir / name, rawRecordFileBytes(all.first(1024), all.subspan(1024, records * 1024)));
    }

    TempFolder dir;
    std::string out, err;
};

TEST_F(PacketLogCli, PrintsTheTextOfEachMode)
{
    const Bytes card = cardmaker::MakePacketLogCard({cardmaker::Protocol::CcTalk, 3});
    const Bytes records(card.begin() + 1024, card.begin() + 4 * 1024);
    // The same three records are stored twice: as a record file with its header, and as a bare
    // image, which needs --image to be read.
    writeRecordFile("cct.rec", card, 3);
    WriteFile(dir / "cct.img", records);
    const struct {
        std::string arguments;
        PacketLogMode mode;
    } cases[] = {
        {path("cct.rec") + " --mode cct", PacketLogMode::CcTalk},
        {path("cct.rec"), PacketLogMode::Vlp},
        {"--mode mdb " + path("cct.rec"), PacketLogMode::Mdb},
        {path("cct.rec") + " --mode raw", PacketLogMode::Raw},
        {path("cct.img") + " --image --mode cct", PacketLogMode::CcTalk},
    };
    // The case without --mode expects VLP text although the recording is ccTalk, so the mode is a
    // fixed default and is not taken from the file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        ASSERT_EQ(run("packet-log " + c.arguments), 0) << err;
        EXPECT_EQ(out, decodePacketLog(records, c.mode));
    }
    ASSERT_EQ(run("packet-log " + path("cct.rec") + " --mode cct"), 0);
    // The loop compares with the decoder's own text. These two checks make sure that it really
    // holds messages in both directions.
    EXPECT_NE(out.find("\r\nHost  -> 02 "), std::string::npos);
    EXPECT_NE(out.find("\r\nSlave -> 01 "), std::string::npos);
}

TEST_F(PacketLogCli, RefusesWhatItCannotRead)
{
    const Bytes packet = cardmaker::MakePacketLogCard({cardmaker::Protocol::Vlp, 3});
    WriteFile(dir / "short.rec", Bytes(packet.begin(), packet.begin() + 3 * 1024)); // header and 2 of 3 records
    writeRecordFile("audit.nrc", cardmaker::MakeLogCard({3}), 3);
    const struct {
        const char* name;
        std::string arguments;
        int status;
        const char* message;
    } cases[] = {
        {"records missing", path("short.rec"), 1, "header announces 3 records"},
        {"an audit-log file", path("audit.nrc"), 1, "not a packet-log record file"},
        {"no such file", path("none.rec"), 1, "none.rec"},
        {"no such image", path("none.img") + " --image", 1, "none.img"},
        {"an unknown mode", path("short.rec") + " --mode ccTalk", 2, "--mode must be"},
        {"no file", "--mode vlp", 2, "expected one file name"},
    };
    // Status 1 means the file could not be used, 2 that the command line was wrong. The unknown
    // mode is tried on short.rec, which would give 1 by itself, so getting 2 shows that the mode
    // is judged first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run("packet-log " + c.arguments), c.status);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(PacketLogCli, LogCommandsRefuseAPacketLogFile)
{
    writeRecordFile("packet.rec", cardmaker::MakePacketLogCard({cardmaker::Protocol::Vlp, 3}), 3);
    for (const std::string& command : {"log-csv " + path("packet.rec") + " " + path("out.csv"),
                                      "calibration " + path("packet.rec"), "transactions " + path("packet.rec"),
                                      "note-export " + path("packet.rec") + " --record 1 --out " + path("n.nt1")}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(run(command), 1);
        EXPECT_NE(err.find("packet-log record file"), std::string::npos) << err;
    }
    // A refused command must not leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.csv"));
    EXPECT_FALSE(std::filesystem::exists(dir / "n.nt1"));
}

} // namespace
} // namespace cw::test
