// Every modal question, message box and file dialog of the program goes through Prompts.
// The window layer implements it with Qt dialogs, cardwright-cli with the terminal, tests with
// ScriptedPrompts, which records each call and answers from a script.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace cw {

enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

class Prompts {
public:
    virtual ~Prompts() = default;

    // A modal message box: text, title, icon and buttons exactly as the caller gives them.
    virtual Answer message(const std::string& text, const std::string& title, Icon icon,
                           Buttons buttons = Buttons::Ok) = 0;

    // File dialogs return the chosen path, or nothing when the user cancels.
    virtual std::optional<std::string> openFile(const std::string& title, const std::string& filter,
                                                const std::string& folder) = 0;
    virtual std::optional<std::string> saveFile(const std::string& title, const std::string& filter,
                                                const std::string& folder, const std::string& fileName) = 0;
    virtual std::optional<std::string> chooseFolder(const std::string& title, const std::string& folder) = 0;

    // Colour dialog; colours are 0x00BBGGRR. Nothing when the user cancels.
    virtual std::optional<uint32_t> chooseColour(uint32_t initial) = 0;
};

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
            return (buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel) ? Answer::Yes : Answer::Ok;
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
