// The test double of Prompts: records every call (texts, titles, icons, buttons) and answers from
// scripted queues.
#pragma once

#include "base/prompts.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace cw {

// Records every call and answers from queues; an empty queue answers Yes / Ok, or cancels a dialog.
class ScriptedPrompts : public Prompts {
public:
    struct Call {
        std::string kind; // "message", "open", "save", "folder", "colour"
        std::string text;
        std::string title;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
    };

    std::vector<Call> calls;
    std::deque<Answer> answers;
    std::deque<std::optional<std::string>> paths;
    std::deque<std::optional<uint32_t>> colours;

    Answer message(const std::string& text, const std::string& title, Icon icon, Buttons buttons) override
    {
        calls.push_back({"message", text, title, icon, buttons});
        if (answers.empty())
            return asksYesNo(buttons) ? Answer::Yes : Answer::Ok;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> openFile(const std::string& title, const std::string& filter,
                                        const std::string&) override
    {
        return nextPath("open", filter, title);
    }
    std::optional<std::string> saveFile(const std::string& title, const std::string& filter, const std::string&,
                                        const std::string&) override
    {
        return nextPath("save", filter, title);
    }
    std::optional<std::string> chooseFolder(const std::string& title, const std::string&) override
    {
        return nextPath("folder", "", title);
    }
    std::optional<uint32_t> chooseColour(uint32_t) override
    {
        calls.push_back({"colour", "", "", Icon::None, Buttons::Ok});
        if (colours.empty())
            return std::nullopt;
        auto c = colours.front();
        colours.pop_front();
        return c;
    }

    // Texts of the message calls, in order.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const Call& c : calls)
            if (c.kind == "message")
                out.push_back(c.text);
        return out;
    }

private:
    std::optional<std::string> nextPath(const char* kind, const std::string& text, const std::string& title)
    {
        calls.push_back({kind, text, title, Icon::None, Buttons::Ok});
        if (paths.empty())
            return std::nullopt;
        auto p = paths.front();
        paths.pop_front();
        return p;
    }
};

} // namespace cw
