/*
 * Exercises libraries that are bound at run time, in three situations: the file is absent, the
 * file loads but lacks the wanted function, and the binding works. Each test installs a collecting
 * reporter before its first call, then checks both the returned values and the messages gathered.
 */
#include "station/link_binding.h"

#include <gtest/gtest.h>

#include <vector>

namespace cw {
namespace {

// The reporter's lambda captures this, so a Reports object must outlive the wrapper that reports
// through it. The tests declare it first, which makes it the last to be destroyed.
struct Reports {
    std::vector<std::string> messages;
    LibraryReporter reporter()
    {
        return [this](const std::string& m) { messages.push_back(m); };
    }
};

TEST(LibraryBinding, MissingLibraryIsReportedOnceAndCallsFailAsNoPort)
{
    Reports reports;
    Vlp vlp("libcardwright-absent.so");
    vlp.library().setReporter(reports.reporter());
    EXPECT_EQ(vlp.OpenPort(7), 0);
    const VlpRecord reply = vlp.Command(makeCommand({0x11}));
    EXPECT_EQ(reply.address[0], VLP_RESULT_NO_PORT);
    EXPECT_FALSE(replyIsOk(reply));
    // A call that cannot reach the library still gives a defined reply, with the fill value as its
    // status.
    EXPECT_EQ(replyStatus(reply), replyFill);
    vlp.SetRetryParameters(1, 0);
    EXPECT_EQ(vlp.CloseComm(), 1);
    ASSERT_EQ(reports.messages.size(), 1u);
    EXPECT_NE(reports.messages[0].find("libcardwright-absent.so"), std::string::npos);
    EXPECT_NE(reports.messages[0].find("could not be loaded"), std::string::npos);
    EXPECT_FALSE(vlp.library().loaded());
}

TEST(LibraryBinding, LibraryWithoutTheFunctionNamesIt)
{
    Reports reports;
    Vlp wrong("libcardseal.so"); // loads, but is not the link library
    wrong.library().setReporter(reports.reporter());
    EXPECT_EQ(wrong.OpenPort(3), 0);
    EXPECT_EQ(wrong.OpenPort(3), 0);
    EXPECT_EQ(wrong.Command(makeCommand({0x11})).address[0], VLP_RESULT_NO_PORT);
    ASSERT_EQ(reports.messages.size(), 1u) << "one message for the library, not one per function";
    EXPECT_NE(reports.messages[0].find("libcardseal.so has no function OpenPort"), std::string::npos);
    EXPECT_TRUE(wrong.library().loaded());
}

TEST(LibraryBinding, BindsTheCipherLibraryBesideTheExecutable)
{
    Reports reports;
    CardSeal seal;
    seal.library().setReporter(reports.reporter());
    uint8_t block[16] = {'1', '2', '3', '4', '5'};
    // Copied beforehand because CreateCardNumber changes the 16 bytes in place.
    const std::vector<uint8_t> before(block, block + 16);
    EXPECT_EQ(seal.CreateCardNumber(block), 1);
    EXPECT_NE(std::vector<uint8_t>(block, block + 16), before);
    EXPECT_TRUE(reports.messages.empty()) << reports.messages.front();
}

} // namespace
} // namespace cw
