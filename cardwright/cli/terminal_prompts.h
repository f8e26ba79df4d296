// Prompts on the terminal: messages go to standard error as "<title>: <text>"; a question reads its
// answer from standard input (y answers Yes, c Cancel, anything else No), unless the command was told
// to answer Yes beforehand. With --quiet only warnings, errors and questions that need an answer show.
// File dialogs are not offered: commands take their paths as arguments.
#pragma once

#include "base/prompts.h"

namespace cw::cli {

class TerminalPrompts : public MessageOnlyPrompts {
public:
    explicit TerminalPrompts(bool answerYes = false) : answerYes_(answerYes) {}

    Answer message(const std::string& text, const std::string& title, Icon icon, Buttons buttons) override;

private:
    bool answerYes_;
};

} // namespace cw::cli
