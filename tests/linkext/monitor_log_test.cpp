// The packet monitor log as the library writes it during real transactions over a pty.
#include "link/sim_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using linktest::SimLink;

// Opens in binary mode so the CR LF pairs the tests compare arrive unchanged. A file that can't be
// opened gives an empty string, which shows up as a failed search.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MonitorLog : public SimLink {
protected:
    void TearDown() override
    {
        // Switched off here so no log stays on for the next test; SwitchingOnAndOff begins by
        // expecting it to be off.
        VLPLogFile("0");
        SimLink::TearDown();
    }
    // The base class is built first, so its dir_ is ready when this initialiser runs.
    std::filesystem::path log_ = dir_ / "monitor.log";
};

TEST_F(MonitorLog, SyncAndItsReply)
{
    ASSERT_EQ(VLPLogFile(log_.c_str()), 1);
    Open();
    ASSERT_EQ(Send({0x11}).address[0], VLP_RESULT_REPLY);
    const std::string text = ReadAll(log_);  // flushed at once: no need to switch it off first
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(text.rfind("Packet sequence number: 0 Datestamp: ", 0), 0u);
    const std::string sync = "\r\nTransmit packet:      +";
    ASSERT_NE(text.find(sync), std::string::npos);
    // Length 01 counts just the command byte 11, hence "No data in packet". The last two bytes, 65
    // 82, are listed low byte first.
    EXPECT_NE(text.find(" ms\r\n[7f 80 01 11 65 82 ]\r\nStart byte:         7f\r\nAddress/seq byte:   80\r\n"
                        "Data length:        01\r\nCommand:            11 SYNC\r\nNo data in packet\r\n"
                        "CRCL:               65\r\nCRCH:               82\r\n\r\nReceived packet:      +"),
              std::string::npos);
    EXPECT_NE(text.find("Generic reply:      f0\r\nNo data in packet\r\n"), std::string::npos);
    // The expected ending is 9 characters long. The ASSERT above guarantees a longer text, so the
    // subtraction can't wrap.
    EXPECT_EQ(text.substr(text.size() - 9), "\r\n\r\n   \r\n");
}

TEST_F(MonitorLog, EventsOnlyForRepliesToPoll)
{
    // Every command gets the same reply bytes, so a difference between the logged replies can come
    // only from the command sent.
    sim_.SetCommandHandler([](kp7sim::Simulator& sim, const uint8_t*, size_t) {
        sim.SendReply({0xF0, 0xEF, 0x01});
        return true;
    });
    ASSERT_EQ(VLPLogFile(log_.c_str()), 1);
    Open();
    Send({0x11});
    Send({0x07});
    Send({0x30, 0x05, 0x3E});
    const std::string text = ReadAll(log_);
    const std::string withEvents = "Reply Data:         ef,01, Event data: READ NOTE 1,\r\n";
    const size_t first = text.find(withEvents);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find(withEvents, first + 1), std::string::npos) << "only the POLL's reply";
    // Here the line ends straight after "ef,01,", so the reply with event text can't satisfy this
    // search.
    EXPECT_NE(text.find("Reply Data:         ef,01,\r\n"), std::string::npos);
    // Numbering starts at 0, so the third send is packet 2.
    EXPECT_NE(text.find("Packet sequence number: 2 "), std::string::npos);
}

TEST_F(MonitorLog, TimeoutsAndRawWrites)
{
    ASSERT_EQ(VLPLogFile(log_.c_str()), 1);
    Open();
    sim_.InjectFault(kp7sim::Fault::NoReply, 1);
    Send({0x11});
    const uint8_t raw[] = {0x32};
    EXPECT_EQ(SendString(raw, 1), 1);
    const std::string text = ReadAll(log_);
    EXPECT_NE(text.find("\r\n << !!! NO REPLY MONITORED !!! >>\r\n"), std::string::npos);
    // SendString's single byte is logged without address, length or CRC lines, and "Start byte"
    // labels it although it is not 7f.
    EXPECT_NE(text.find("\r\n[32 ]\r\nStart byte:         32\r\n\r\n"), std::string::npos);
}

TEST_F(MonitorLog, SwitchingOnAndOff)
{
    EXPECT_EQ(VLPLogFile("0"), 1) << "off while off";
    EXPECT_EQ(VLPLogFile((dir_ / "no-such-folder" / "x.log").c_str()), 0);
    ASSERT_EQ(VLPLogFile(log_.c_str()), 1);
    // This open fails while a log is on. The SYNC found below shows that the first log kept
    // running.
    EXPECT_EQ(VLPLogFile((dir_ / "no-such-folder" / "x.log").c_str()), 0);
    Open();
    Send({0x11});
    EXPECT_NE(ReadAll(log_).find("SYNC"), std::string::npos) << "a failed open keeps the log that was on";
    // "0.log" switches the log off just as "0" does; the unchanged size after the next Send proves
    // it.
    EXPECT_EQ(VLPLogFile("0.log"), 1);
    const size_t length = ReadAll(log_).size();
    Send({0x11});
    EXPECT_EQ(ReadAll(log_).size(), length) << "off";

    // Appends; a new trace counts from 0 again.
    ASSERT_EQ(VLPLogFile(log_.c_str()), 1);
    Send({0x11});
    const std::string text = ReadAll(log_);
    EXPECT_GT(text.size(), length);
    // The search starts at the old end and must match right there, so the new trace follows the
    // old text directly.
    EXPECT_EQ(text.find("Packet sequence number: 0 ", length), length);
}

} // namespace
