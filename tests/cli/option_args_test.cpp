// The card commands' option parser: values, flags and operands, options kept in the order given, and
// the usage errors.
#include "cli/option_args.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace cw::cli {
namespace {

// Feeds made-up command lines to parseOptionArgs and checks its code and the collected arguments.
// Parse builds the argv, with two value options and one flag known to the parser. A code of -1
// means the line was accepted and the command may go on; otherwise the code is an exit status.
const Usage kUsage{"test", "[options] FILE", "a command for the parser test"};

struct Parsed {
    int code;
    OptionArgs args;
};

// Takes the words by value because it adds the program name in front and hands out pointers into
// the strings; nothing may change the vector after argv is filled.
Parsed Parse(std::vector<std::string> words, const OptionTest& isValueOption = nullptr)
{
    words.insert(words.begin(), "test");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    Parsed parsed{0, {}};
    // Help and usage messages are caught and dropped, to keep them out of the test log.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    parsed.code = parseOptionArgs(kUsage, static_cast<int>(argv.size()), argv.data(), {"--out", "--option"},
                                  {"--yes"}, parsed.args, isValueOption);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return parsed;
}

TEST(OptionArgs, RepeatedOptionsStayInOrderAndTheLastValueCounts)
{
    const Parsed p = Parse({"a.bv1", "--option", "B", "--yes", "--out", "x", "--option", "A", "b.rbz", "--out", "y"});
    ASSERT_EQ(p.code, -1);
    EXPECT_EQ(p.args.operands, (std::vector<std::string>{"a.bv1", "b.rbz"}));
    // Flags and operands are absent here; only options with a value keep their order.
    const std::vector<std::pair<std::string, std::string>> order{
        {"--option", "B"}, {"--out", "x"}, {"--option", "A"}, {"--out", "y"}};
    EXPECT_EQ(p.args.options, order);
    EXPECT_EQ(p.args.value("--option"), "A");
    EXPECT_EQ(p.args.value("--out"), "y");
    EXPECT_EQ(p.args.value("--absent"), "");
    EXPECT_TRUE(p.args.has("--yes"));
    EXPECT_TRUE(p.args.has("--out"));
    EXPECT_FALSE(p.args.has("--absent"));
}

TEST(OptionArgs, OptionsKnownByTheirFormTakeAValue)
{
    // True for a name that begins with --edit-, so the parser accepts options that are not in its
    // list.
    const auto isEdit = [](const std::string& option) { return option.rfind("--edit-", 0) == 0; };
    const Parsed p = Parse({"--edit-a", "1", "--option", "X", "--edit-b", "2"}, isEdit);
    ASSERT_EQ(p.code, -1);
    const std::vector<std::pair<std::string, std::string>> order{{"--edit-a", "1"}, {"--option", "X"}, {"--edit-b", "2"}};
    EXPECT_EQ(p.args.options, order);
    EXPECT_TRUE(p.args.operands.empty());
    EXPECT_EQ(Parse({"--edit-a", "1"}).code, kExitUsage) << "unknown without the test";
}

TEST(OptionArgs, HelpAndUsageErrors)
{
    struct Case {
        std::vector<std::string> words;
        int code;
    };
    // Help wins even after an operand, while an option lacking its value is a usage error.
    const Case cases[] = {
        {{"--help"}, kExitOk},          {{"a", "-h"}, kExitOk},   {{"--out"}, kExitUsage},
        {{"a", "--unknown"}, kExitUsage}, {{"-x"}, kExitUsage}, {{"a", "--yes"}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.words).code, c.code) << c.words.back();
}

} // namespace
} // namespace cw::cli
