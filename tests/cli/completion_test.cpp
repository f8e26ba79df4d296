// The bash completion of cardwright-cli, sourced into bash and asked as the shell asks it: the words of
// the line in COMP_WORDS, the word under the cursor in COMP_CWORD.
#include "station/paths.h"
#include "support/temp_folder.h"

#include "support/shell_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace cw::test {
namespace {

// Gives each test its own folder of sample files and a way to ask the completion script for its
// answer. Complete writes a small bash script that sets the completion variables, calls the
// completion function and prints COMPREPLY one entry per line, then runs it and reads the lines
// back.
class Completion : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One file per extension, so an expected list shows which kinds the script lets through;
        // f.txt turns up only where files are not filtered.
        for (const char* file : {"a.nrc", "b.csv", "c.rec", "d.json", "e.bv1", "f.txt"})
            std::ofstream(dir / file) << "x";
        // A folder is offered beside the files whatever their filter, since the wanted file may
        // lie inside it.
        std::filesystem::create_directories(dir / "sub");
    }

    // The completions bash gets for the line; the cursor is at the end of the last word (an empty last
    // word: after a space).
    std::vector<std::string> Complete(std::vector<std::string> words,
                                      const std::filesystem::path& program = binDir() / "cardwright-cli")
    {
        // COMP_WORDS starts with the program itself. For {"format", ""} the array has three words
        // and COMP_CWORD is 2, the empty last one.
        words.insert(words.begin(), program.string());
        std::string array;
        // The quotes keep an empty word as an array element; a word must not itself contain a
        // single quote.
        for (const std::string& word : words)
            array += " '" + word + "'";
        // The temporary stream closes at the end of this statement, so the script is complete
        // before bash reads it. It lies in the sample folder, which is why unfiltered lists
        // include line.sh.
        std::ofstream(dir / "line.sh")
            << "source '" << (sourceDir() / "cardwright/cli/completion/cardwright-cli.bash").string() << "'\n"
            << "cd '" << dir.path().string() << "'\n"
            << "COMP_WORDS=(" << array << ")\n"
            << "COMP_CWORD=" << words.size() - 1 << "\n"
            << "_cardwright_cli\n"
            << "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
        // The two options keep the user's own bash setup out. Error messages are merged into the
        // output, so a complaint from the script appears as an unexpected completion and fails the
        // comparison.
        const std::string command = "bash --norc --noprofile '" + (dir / "line.sh").string() + "' 2>&1";
        std::string out;
        EXPECT_EQ(RunShell(command, out), 0) << out;
        std::vector<std::string> found;
        std::istringstream in(out);
        // With an empty COMPREPLY, printf still prints one newline; skipping empty lines turns
        // that into an empty result.
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                found.push_back(line);
        // Sorting makes the script's order irrelevant, so expected lists must be sorted too.
        // Duplicates are kept and would fail.
        std::sort(found.begin(), found.end());
        return found;
    }

    TempFolder dir;
};

using Words = std::vector<std::string>;

TEST_F(Completion, CommandsOptionsOperandsAndFiles)
{
    const struct {
        // The last word is the one being completed; those before it decide what is offered. After
        // "--monitor trace.log" a command is still due, while "import a.nrc" already has its
        // operand and gets nothing more.
        Words line;
        Words expected;
    } cases[] = {
        {{"fo"}, {"format"}},
        {{"st"}, {"stats-json", "stats-show", "status"}},
        {{"--quiet", "do"}, {"doctor", "download"}},
        {{"--monitor", "trace.log", "po"}, {"ports"}},
        {{"--ver"}, {"--version"}},
        {{"format", ""}, {"hostless", "init", "log", "packet-log", "stats"}},
        {{"format", "log", "--"}, {"--help", "--monitor", "--pin", "--quiet", "--yes"}},
        {{"upload", "log", "--out", ""}, {"a.nrc", "d.json", "sub"}},
        {{"upload", "log", "--out", "x.nrc", "--csv", ""}, {"b.csv", "sub"}},
        {{"upload", "stats", "--"}, {"--csv", "--help", "--monitor", "--no-keep", "--out", "--quiet"}},
        {{"stats-show", ""}, {"a.nrc", "c.rec", "sub"}},
        {{"import", ""}, {"a.nrc", "c.rec", "sub"}},
        {{"import", "a.nrc", ""}, {}},
        {{"log-csv", "a.nrc", ""}, {"b.csv", "sub"}},
        {{"dataset", "show", ""}, {"e.bv1", "sub"}},
        {{"status", "--port", ""}, {}},
        {{"status", "--"}, {"--help", "--json", "--monitor", "--port", "--quiet"}},
        {{"transactions", "--group", "7", ""}, {"a.nrc", "c.rec", "sub"}},
        {{"--monitor", ""}, {"a.nrc", "b.csv", "c.rec", "d.json", "e.bv1", "f.txt", "line.sh", "sub"}},
        {{"download", "--port", "7", ""}, {"a.nrc", "b.csv", "c.rec", "d.json", "e.bv1", "f.txt", "line.sh", "sub"}},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& word : c.line)
            line += word + " ";
        EXPECT_EQ(Complete(c.line), c.expected) << "cardwright-cli " << line;
    }
}

TEST_F(Completion, EveryCommandOfTheProgramCompletes)
{
    // An empty first word asks for everything that may start a line. Only presence is checked, so
    // further entries do not fail the test.
    const Words all = Complete({""});
    for (const char* command : {"dataset", "doctor", "download", "format", "import", "log-csv", "ports",
                                "stats-json", "stats-show", "status", "transactions", "upload"})
        EXPECT_NE(std::find(all.begin(), all.end(), command), all.end()) << command;
}

// A command the script has no entry for completes from what the program's help says of it.
TEST_F(Completion, ACommandUnknownToTheScriptCompletesFromItsHelp)
{
    const std::filesystem::path program = dir / "newer-cli";
    // The program answers --help with a command list and sweep with its usage. The word "more"
    // after the blank line must not be taken for a command.
    std::ofstream(program) << "#!/bin/sh\n"
                              "case \"$1\" in\n"
                              "--help) printf 'usage: x\\n\\ncommands:\\n  ports  list\\n  sweep  new\\n\\nmore\\n' ;;\n"
                              "sweep) printf 'usage: cardwright-cli sweep FILE [--alpha N] [--beta]\\n"
                              "Also: --quiet, --monitor FILE\\n' ;;\n"
                              "esac\n";
    // A newly written file has no execute permission, and the completion has to run this one.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    EXPECT_EQ(Complete({"sw"}, program), Words{"sweep"});
    EXPECT_EQ(Complete({""}, program), (Words{"ports", "sweep"}));
    // --help is expected although the usage text of sweep does not name it; the other four come
    // from that text.
    EXPECT_EQ(Complete({"sweep", "--"}, program), (Words{"--alpha", "--beta", "--help", "--monitor", "--quiet"}));
    // FILE in the usage makes the operand a file name, and c.rec is the only entry starting with
    // "c".
    EXPECT_EQ(Complete({"sweep", "c"}, program), Words{"c.rec"});
}

} // namespace
} // namespace cw::test
