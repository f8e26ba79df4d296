// Progress of a long card action on standard error. On a terminal one line redraws itself (a bar and
// the label text); into a file or a pipe the action writes one line per tenth of the work, so a log
// stays readable. Texts that are not steps of the work ("Transfer complete", the closing message)
// always get a line of their own. With --quiet nothing is shown.
#pragma once

#include "base/progress_sink.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace cw::cli {

// --quiet: progress, notes and closing summaries are left out; warnings and errors still show.
void setQuiet(bool quiet);
bool quiet();

// Held while anything is written to standard error, by progress and by prompts alike.
std::mutex& terminalLock();

// Ends a redrawn progress line, so the next message starts on a line of its own. Call with
// terminalLock() held.
void endProgressLine();

class TerminalProgress : public ProgressSink {
public:
    enum class Mode { Bar, Lines, Silent };

    // Bar when standard error is a terminal, Lines otherwise, Silent with --quiet.
    TerminalProgress();
    TerminalProgress(Mode mode, std::FILE* out);
    ~TerminalProgress() override;

    void show() override {}
    void setRange(int minimum, int maximum) override;
    void setValue(int value) override;
    void setText(const std::string& text) override;

private:
    // Tenths of the range done, 0..10.
    int tenth() const;
    void drawBar();
    void printLine(const std::string& line);

    Mode mode_;
    std::FILE* out_;
    int minimum_ = 0;
    int maximum_ = 0;
    int value_ = 0;
    bool valueSet_ = false;  // setValue since the last text
    int printedTenth_ = -1; // the last tenth given a line in this range, -1 before the first step
    std::string lastLine_;
    std::string text_;
};

} // namespace cw::cli
