#include "cli/terminal_progress.h"

#include <cstdio>
#include <algorithm>
#include <string>

namespace cw::cli {
namespace {

constexpr int kBarWidth = 30;

} // namespace

TerminalProgress::~TerminalProgress()
{
    if (drawn_)
        std::fputc('\n', stderr);
}

void TerminalProgress::setRange(int minimum, int maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
}

void TerminalProgress::setValue(int value)
{
    value_ = value;
}

// The label changes once per step, so drawing there keeps the terminal to one redraw per block or record.
void TerminalProgress::setText(const std::string& text)
{
    text_ = text;
    draw();
}

void TerminalProgress::draw()
{
    const int span = maximum_ - minimum_;
    const int filled = span > 0 ? (value_ - minimum_) * kBarWidth / span : kBarWidth;
    std::string bar(static_cast<std::size_t>(std::clamp(filled, 0, kBarWidth)), '#');
    bar.resize(kBarWidth, '.');
    std::fprintf(stderr, "\r[%s] %-40s", bar.c_str(), text_.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

} // namespace cw::cli
