// Where a long card action shows its progress: a progress bar and a label chosen by the page that started
// it. The window passes one that forwards to its widgets; the command line prints to the terminal.
#pragma once

#include <string>

namespace cw {

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    virtual void show() = 0;                        // makes the bar and the label visible
    virtual void setRange(int minimum, int maximum) = 0;
    virtual void setValue(int value) = 0;
    virtual void setText(const std::string& text) = 0;
    // A long action asks before each record or block; true ends it there, port closed, nothing saved.
    virtual bool stopRequested() const { return false; }
};

class NullProgress : public ProgressSink {
public:
    void show() override {}
    void setRange(int, int) override {}
    void setValue(int) override {}
    void setText(const std::string&) override {}
};

} // namespace cw
