/*
 * Turns range, value and text calls into a redrawn bar or a few log lines. setRange and setValue
 * only store numbers; setText does the output, deciding whether the text is a step or a message
 * and calling drawBar or printLine. openBar is shared by all progress objects and, through
 * endProgressLine, by the prompts, so it is touched with terminalLock() held.
 */
#include "cli/terminal_progress.h"

#include <algorithm>
#include <atomic>
#include <string>

#include <unistd.h>

namespace cw::cli {
namespace {

constexpr int kBarWidth = 30;

// Atomic because the TerminalProgress constructor reads it without holding terminalLock().
std::atomic<bool> quietRun{false};
// The stream a redrawn bar was left on without a line end, if any.
std::FILE* openBar = nullptr;

} // namespace

void setQuiet(bool quiet) { quietRun.store(quiet); }

bool quiet() { return quietRun.load(); }

std::mutex& terminalLock()
{
    static std::mutex lock;
    return lock;
}

void endProgressLine()
{
    if (!openBar)
        return;
    std::fputc('\n', openBar);
    std::fflush(openBar);
    openBar = nullptr;
}

TerminalProgress::TerminalProgress()
    : TerminalProgress(quiet() ? Mode::Silent : ::isatty(STDERR_FILENO) ? Mode::Bar : Mode::Lines, stderr)
{
}

TerminalProgress::TerminalProgress(Mode mode, std::FILE* out) : mode_(mode), out_(out) {}

TerminalProgress::~TerminalProgress()
{
    std::lock_guard<std::mutex> hold(terminalLock());
    if (openBar == out_)
        endProgressLine();
}

void TerminalProgress::setRange(int minimum, int maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
    // A new range counts its tenths afresh; otherwise a second pass would stay silent until it
    // overtook the first.
    printedTenth_ = -1;
}

void TerminalProgress::setValue(int value)
{
    value_ = value;
    valueSet_ = true;
}

int TerminalProgress::tenth() const
{
    const long span = static_cast<long>(maximum_) - minimum_;
    // An empty range counts as finished, which also avoids dividing by zero.
    if (span <= 0)
        return 10;
    return static_cast<int>(std::clamp((static_cast<long>(value_) - minimum_) * 10 / span, 0L, 10L));
}

// A text that follows a new value is a step of the work ("Block 7 of 64"); one that follows no new
// value, or a value set back to the start after steps were shown, says how the action went.
void TerminalProgress::setText(const std::string& text)
{
    const bool step = valueSet_ && (value_ > minimum_ || printedTenth_ < 0);
    valueSet_ = false;
    text_ = text;
    if (mode_ == Mode::Silent)
        return;
    std::lock_guard<std::mutex> hold(terminalLock());
    if (mode_ == Mode::Bar) {
        if (step) {
            // The bar prints no tenths; leaving -1 just records that a step was shown, which the
            // step test above asks about.
            printedTenth_ = std::max(printedTenth_, 0);
            drawBar();
        } else {
            printLine(text);
        }
        return;
    }
    if (!step) {
        printLine(text);
        return;
    }
    const int done = tenth();
    // Steps within one tenth share a line: of 64 blocks, 1 to 6 stay in tenth 0 and block 7 opens
    // tenth 1.
    if (done <= printedTenth_)
        return;
    printedTenth_ = done;
    char percent[16];
    std::snprintf(percent, sizeof percent, "[%3d%%] ", done * 10);
    printLine(percent + text);
}

void TerminalProgress::printLine(const std::string& line)
{
    if (openBar == out_)
        endProgressLine();
    else if (line == lastLine_)
        return;
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
    lastLine_ = line;
}

void TerminalProgress::drawBar()
{
    const long span = static_cast<long>(maximum_) - minimum_;
    // Block 7 of 64 fills 7 * 30 / 64 = 3 of the 30 places.
    const long filled = span > 0 ? (static_cast<long>(value_) - minimum_) * kBarWidth / span : kBarWidth;
    std::string bar(static_cast<std::size_t>(std::clamp(filled, 0L, static_cast<long>(kBarWidth))), '#');
    bar.resize(kBarWidth, '.');
    // The carriage return overwrites the line in place, and padding to 40 columns covers what a
    // longer text left behind.
    std::fprintf(out_, "\r[%s] %-40s", bar.c_str(), text_.c_str());
    std::fflush(out_);
    openBar = out_;
    // A prompt may end the bar's line; with the last line forgotten, the next message is not
    // mistaken for a repeat.
    lastLine_.clear();
}

} // namespace cw::cli
