// Progress of a card action on standard error: one line that redraws itself, a bar and the label text.
#pragma once

#include "station/progress_sink.h"

namespace cw::cli {

class TerminalProgress : public ProgressSink {
public:
    ~TerminalProgress() override;

    void show() override {}
    void setRange(int minimum, int maximum) override;
    void setValue(int value) override;
    void setText(const std::string& text) override;

private:
    void draw();

    int minimum_ = 0;
    int maximum_ = 0;
    int value_ = 0;
    std::string text_;
    bool drawn_ = false;
};

} // namespace cw::cli
