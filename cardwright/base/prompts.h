// Every modal question, message box and file dialog of the program goes through Prompts.
// The window layer implements it with Qt dialogs, cardwright-cli with the terminal, tests with
// ScriptedPrompts (tests/support/scripted_prompts.h), which records each call and answers from a script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cw {

enum class Icon { None, Information, Warning, Error, Question };
// YesNoCancelDefaultNo: Yes, No and Cancel with No as the default button, for questions whose Yes loses data.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, YesNoCancelDefaultNo };
enum class Answer { Ok, Cancel, Yes, No };

// Whether the buttons ask a question (Yes and No) rather than tell something.
inline bool asksYesNo(Buttons buttons)
{
    return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel || buttons == Buttons::YesNoCancelDefaultNo;
}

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

// Prompts where no dialog can be shown (the terminal, unattended runs): every file, folder and colour
// choice comes back as cancelled; only messages are left to the subclass.
class MessageOnlyPrompts : public Prompts {
public:
    std::optional<std::string> openFile(const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> saveFile(const std::string&, const std::string&, const std::string&,
                                        const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> chooseFolder(const std::string&, const std::string&) override { return std::nullopt; }
    std::optional<uint32_t> chooseColour(uint32_t) override { return std::nullopt; }
};

} // namespace cw
