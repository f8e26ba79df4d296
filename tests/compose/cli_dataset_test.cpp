// cardwright-cli dataset show, run as a script would: the page texts, the edits in order, refusals.
#include "update_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace cw {
namespace {

// Runs the real cardwright-cli in a process of its own and collects what it prints. Files for a
// test and the captured output lie in one temporary folder, which belongs to the fixture, so tests
// don't see each other's files.
class DatasetCli : public ::testing::Test {
protected:
    // Returns the program's exit status, or -1 if the command didn't end normally. The line goes
    // through the shell, which splits arguments at spaces and returns 127 if it can't find the
    // program. CW_BIN_DIR names the folder of the binary; without it the current folder is used.
    int Run(const std::string& arguments)
    {
        const char* bin = std::getenv("CW_BIN_DIR");
        const std::string command = std::string(bin ? bin : ".") + "/cardwright-cli " + arguments + " >" +
                                    (dir / "out").string() + " 2>" + (dir / "err").string();
        const int status = std::system(command.c_str());
        // Each run redirects into the same two files, so out and err hold the latest run only.
        out = Read("out");
        err = Read("err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Read(const char* name)
    {
        std::ifstream in(dir / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Returns the path to put on the command line. Two files needed at the same time must have
    // different names, or the second takes the place of the first.
    std::string File(const cardmaker::Bytes& bytes, const char* name = "set.bv1")
    {
        test::WriteFile(dir / name, bytes);
        return (dir / name).string();
    }

    test::TempFolder dir;
    std::string out, err;
};

TEST_F(DatasetCli, JsonHoldsWhatThePagesShow)
{
    cardmaker::DatasetFileOptions options;
    options.interfaces = {"VLP", "CCN"};
    // The fourth value marks the 10 EUR face as inhibited, which the expected text shows on both
    // the channel and the face.
    options.dataset.faces = {{"5 EUR", 1, 1}, {"10 EUR", 2, 2, true}};
    ASSERT_EQ(Run("dataset show " + File(cardmaker::MakeDatasetFile(options)) + " --json"), 0) << err;
    for (const char* part : {
             "\"validatorType\":\"TK480\"", "\"stFile\":false", "\"datasetName\":\"EUR24001\"",
             "\"description\":\"EUR 5-200 series 2\"",
             "{\"code\":\"CCN\",\"shown\":\"IF32\",\"name\":\"Interface 32\"}",
             "{\"text\":\"Channel 2 (EUR 10) Pulses: 2 (Inhibited)\",\"inhibited\":true,"
             "\"faces\":[{\"name\":\"10 EUR\",\"inhibited\":true}]}",
             "{\"ch\":\"1\",\"id\":\"EU0005A\",\"realValue\":\"05.00\"}",
             "\"mdb\":[{\"parameter\":\"Country Code\",\"value\":\"1978\"}",
             "{\"channel\":\"Channel 0\",\"id\":\"60 61 05 00\"}",
         })
        EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
    EXPECT_EQ(out.back(), '\n');
}

// Edits run in the order given: a move and then pulses on the moved channel.
TEST_F(DatasetCli, EditsApplyInOrder)
{
    const std::string file = File(cardmaker::MakeDatasetFile({}));
    ASSERT_EQ(Run("dataset show " + file + " --move-channel 2:9 --pulses 9:7 --mdb-scaling 12"), 0) << err;
    EXPECT_NE(out.find("  Channel 9 (EUR 10) Pulses: 7\n"), std::string::npos) << out;
    // After the move channel 2 must be gone. The bracket keeps the search from matching a channel
    // such as 20.
    EXPECT_EQ(out.find("Channel 2 ("), std::string::npos);
    EXPECT_NE(out.find("Value Multiplier \t12\n"), std::string::npos);
}

// Status 1 stands for a file the command can't use, 2 for a bad option or value. The message goes
// to stderr and stdout stays empty, so a script never reads half a result.
TEST_F(DatasetCli, RefusalsExitWithThePagesMessage)
{
    cardmaker::DatasetFileOptions wrong;
    wrong.modelCode = "TK0470";
    const std::string good = File(cardmaker::MakeDatasetFile({}));
    struct Case {
        std::string arguments;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"dataset show " + File(cardmaker::MakeDatasetFile(wrong), "wrong.bv1"), 1,
         "File selected is not compatible with this function"},
        {"dataset show " + good + " --pulses 1:65536", 2, "65536 is out of range. Max value is 65536, min value is 1"},
        {"dataset show " + good + " --mdb-country 12G4", 2, "12G4 is not a valid value setting."},
        {"dataset show " + good + " --move-channel 2", 2, "bad value for --move-channel"},
        {"dataset show " + good + " --colour red", 2, "unknown or incomplete option --colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(Run(c.arguments), c.status);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(DatasetCli, BezelFileShowsItsFirmware)
{
    // The same command accepts a bezel firmware file and reports its image name and length in
    // place of needing a dataset.
    ASSERT_EQ(Run("dataset show " + File(cardmaker::MakeBezelFile({}), "b.rbz") + " --json"), 0) << err;
    EXPECT_NE(out.find("\"imageName\":\"TK480BEZELV103\",\"imageLength\":16384"), std::string::npos) << out;
}

// Names are single-byte text: shown as Windows-1252, with control characters escaped in text output.
TEST_F(DatasetCli, NamesAreDecodedAsWindows1252AndControlsEscaped)
{
    cardmaker::DatasetFileOptions options;
    options.dataset.description = "Caf\xE9 \x1B[2J \x80";
    options.dataset.faces = {{"5 \x80\x01", 1, 1}};
    const std::string file = File(cardmaker::MakeDatasetFile(options));
    ASSERT_EQ(Run("dataset show " + file), 0) << err;
    EXPECT_NE(out.find("Caf\u00E9 \\x1B[2J \u20AC\n"), std::string::npos) << out;
    EXPECT_NE(out.find("    5 \u20AC\\x01\n"), std::string::npos) << out;
    EXPECT_EQ(out.find('\x1B'), std::string::npos) << "no control character reaches the terminal";
    ASSERT_EQ(Run("dataset show " + file + " --json"), 0) << err;
    EXPECT_NE(out.find("\"description\":\"Caf\u00E9 \\u001b[2J \u20AC\""), std::string::npos) << out;
    // C2 80 is the UTF-8 form of U+0080, which is what treating the byte as Latin-1 would produce.
    EXPECT_EQ(out.find("\xC2\x80"), std::string::npos) << "0x80 is the euro sign, not U+0080";
}

} // namespace
} // namespace cw
