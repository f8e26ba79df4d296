#include "cli/terminal_prompts.h"

#include "cli/terminal_progress.h"

#include <cstdio>
#include <iostream>
#include <mutex>

namespace cw::cli {
namespace {

bool isQuestion(Buttons buttons)
{
    return asksYesNo(buttons);
}

// An empty answer is No, whichever buttons the question has.
Answer readAnswer(Buttons buttons)
{
    const bool cancel = buttons != Buttons::YesNo;
    std::fprintf(stderr, cancel ? " [y/N/c] " : " [y/N] ");
    std::string line;
    if (!std::getline(std::cin, line) || line.empty())
        return Answer::No;
    if (line[0] == 'y' || line[0] == 'Y')
        return Answer::Yes;
    if (cancel && (line[0] == 'c' || line[0] == 'C'))
        return Answer::Cancel;
    return Answer::No;
}

} // namespace

Answer TerminalPrompts::message(const std::string& text, const std::string& title, Icon icon, Buttons buttons)
{
    // Messages can come from the programmer thread of a command as well as from its main thread.
    std::lock_guard<std::mutex> hold(terminalLock());
    const bool problem = icon == Icon::Warning || icon == Icon::Error;
    if (quiet() && !problem && (!isQuestion(buttons) || answerYes_))
        return isQuestion(buttons) ? Answer::Yes : Answer::Ok;
    endProgressLine();
    std::fprintf(stderr, "%s: %s", title.c_str(), text.c_str());
    if (!isQuestion(buttons)) {
        std::fprintf(stderr, "\n");
        return Answer::Ok;
    }
    if (answerYes_) {
        std::fprintf(stderr, " [yes]\n");
        return Answer::Yes;
    }
    return readAnswer(buttons);
}

} // namespace cw::cli
