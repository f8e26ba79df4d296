// The progress of long commands: a redrawn bar on a terminal, one line per tenth of the work in a file,
// nothing with --quiet, and the closing texts on lines of their own.
#include "cli/terminal_progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace cw::cli {
namespace {

using Mode = TerminalProgress::Mode;

// Runs the calls against a progress writing into a temporary file; returns what it wrote.
std::string written(Mode mode, const std::function<void(TerminalProgress&)>& calls)
{
    std::FILE* file = std::tmpfile();
    {
        TerminalProgress progress(mode, file);
        calls(progress);
    }
    std::rewind(file);
    std::string text;
    char chunk[512];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        text.append(chunk, n);
    std::fclose(file);
    return text;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    if (start < text.size())
        out.push_back(text.substr(start));
    return out;
}

// A card write as the transfer reports it: blocks 0..63 over the range 0..63, then two closing texts.
void transfer(TerminalProgress& p)
{
    p.setRange(0, 63);
    p.setValue(0);
    for (int i = 0; i < 64; ++i) {
        p.setValue(i);
        p.setText("Block " + std::to_string(i) + " of 64");
    }
    p.setText("Transfer complete");
    p.setValue(0);
    p.setText("Inserted card now formatted for data logging");
}

// An upload as record upload reports it: records 1..40 over 0..40, the value set back, a closing text.
void upload(TerminalProgress& p)
{
    p.setRange(0, 40);
    p.setValue(0);
    for (int i = 0; i < 40; ++i) {
        p.setValue(i + 1);
        p.setText("Record " + std::to_string(i + 1) + " of 40");
    }
    p.setValue(0);
    p.setText("Records uploaded");
}

TEST(TerminalProgress, IntoAFileWritesOneLinePerTenthAndTheClosingTextsAlone)
{
    const std::vector<std::string> transferLines = lines(written(Mode::Lines, transfer));
    const std::vector<std::string> expected = {
        "[  0%] Block 0 of 64",  "[ 10%] Block 7 of 64",  "[ 20%] Block 13 of 64", "[ 30%] Block 19 of 64",
        "[ 40%] Block 26 of 64", "[ 50%] Block 32 of 64", "[ 60%] Block 38 of 64", "[ 70%] Block 45 of 64",
        "[ 80%] Block 51 of 64", "[ 90%] Block 57 of 64", "[100%] Block 63 of 64", "Transfer complete",
        "Inserted card now formatted for data logging"};
    EXPECT_EQ(transferLines, expected);

    const std::vector<std::string> uploadLines = lines(written(Mode::Lines, upload));
    ASSERT_EQ(uploadLines.size(), 12u);
    EXPECT_EQ(uploadLines[0], "[  0%] Record 1 of 40");
    EXPECT_EQ(uploadLines[1], "[ 10%] Record 4 of 40");
    EXPECT_EQ(uploadLines[10], "[100%] Record 40 of 40");
    EXPECT_EQ(uploadLines[11], "Records uploaded");
}

TEST(TerminalProgress, IntoAFileStaysFreeOfCarriageReturnsAndANewRangeCountsAgain)
{
    const std::string text = written(Mode::Lines, [](TerminalProgress& p) {
        upload(p);
        upload(p);
    });
    EXPECT_EQ(text.find('\r'), std::string::npos);
    const std::vector<std::string> all = lines(text);
    ASSERT_EQ(all.size(), 24u);
    EXPECT_EQ(all[12], "[  0%] Record 1 of 40");
}

TEST(TerminalProgress, OnATerminalRedrawsOneLineAndEndsItBeforeAClosingText)
{
    const std::string text = written(Mode::Bar, transfer);
    const std::vector<std::string> all = lines(text);
    ASSERT_EQ(all.size(), 3u) << text;
    // 64 redraws on the first line, the last one full.
    EXPECT_EQ(std::count(all[0].begin(), all[0].end(), '\r'), 64);
    EXPECT_NE(all[0].rfind("\r[##############################] Block 63 of 64"), std::string::npos);
    EXPECT_EQ(all[1], "Transfer complete");
    EXPECT_EQ(all[2], "Inserted card now formatted for data logging");
}

TEST(TerminalProgress, AMessageAfterABarStartsOnANewLine)
{
    const std::string text = written(Mode::Bar, [](TerminalProgress& p) {
        p.setRange(0, 10);
        p.setValue(5);
        p.setText("Record 5 of 10");
        std::lock_guard<std::mutex> hold(terminalLock());
        endProgressLine(); // what a prompt does before it prints
    });
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "the bar's line is ended once, not again at the end";
}

TEST(TerminalProgress, SilentWritesNothing)
{
    EXPECT_EQ(written(Mode::Silent, transfer), "");
    EXPECT_EQ(written(Mode::Silent, upload), "");
}

} // namespace
} // namespace cw::cli
